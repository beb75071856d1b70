#pragma once

#include "platform/axruntime/Object.h"

#include <string_view>

// Shared by the sketch-balloon plug-in's categories. Main thread.
namespace sketchbubble {

// The text for the key in the bundle's table; nil when the bundle was not found.
ax::Value localized(std::string_view key);

// Moves the screen-reader focus to the element (a layout change with it).
void focus(const ax::Value& element);

inline constexpr const char* kPickerCircleIdentifier = "ink.pulse.picker.circle.identifier";

}  // namespace sketchbubble

// The accessibility identifiers given to the composer's two expand buttons.
extern "C" AX_EXPORT const char* const kHVCompositionExpandColorPickerButtonIdentifier;
extern "C" AX_EXPORT const char* const kHVCompositionExpandToCameraButtonIdentifier;
