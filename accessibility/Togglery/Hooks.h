#pragma once

#include "platform/axruntime/Object.h"

#include <functional>

// Helpers shared by the module-button categories of this bundle.
namespace togglery {

// The bundle's localizer.
ax::Value localized(const char* key);

// The bounds of the view on screen; a zero rectangle without a view.
ax::ZRRect screenBounds(const ax::Value& view);

// The raw traits of a module button or round button: button, plus
// not-enabled when disabled, plus selected when selected.
uint64_t rawButtonTraits(const ax::Value& control);

// Inherited actions in a mutable copy with the control panel's open and
// close actions appended.
ax::Value customActionsWithOpenClose(const ax::Value& element, const ax::Value& inherited);

// An attribute block that holds the controller and the button weakly and
// answers nil once either is gone.
ax::Value weakBlock(const ax::Value& controller, const ax::Value& button,
                    std::function<ax::Value(const ax::Value& controller, const ax::Value& button)> answer);

}  // namespace togglery
