#pragma once

#include "platform/axruntime/Object.h"
#include "platform/axruntime/Storage.h"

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

// The answer of the attribute block set on the object, when one is set.
bool attributeBlockAnswer(const ax::Value& object, ax::Attribute attribute, ax::Value* out);

// The traits of a module button or round button view: its traits block's
// answer when one is set, else its raw traits.
ax::Value buttonViewTraits(const ax::Value& view);

// Sets the identifier, frame and path blocks of the button, which answer
// the controller's identifier, frame and path hooks.
void setIdentifierFramePathBlocks(const ax::Value& controller, const ax::Value& button);

// An attribute block that holds the controller and the button weakly and
// answers nil once either is gone.
ax::Value weakBlock(const ax::Value& controller, const ax::Value& button,
                    std::function<ax::Value(const ax::Value& controller, const ax::Value& button)> answer);

}  // namespace togglery
