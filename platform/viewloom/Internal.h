#pragma once

#include "platform/axruntime/Object.h"
#include "platform/axruntime/Storage.h"

#include <functional>

namespace vl {

// The attribute set on the receiver (its block, then its value), else the
// fallback: how the toolkit's classes answer an accessibility attribute.
ax::Value explicitOr(ax::Call& c, ax::Attribute attribute, const std::function<ax::Value()>& fallback);
void registerAccessibilityClasses(ax::Runtime& runtime);
void registerViewClasses(ax::Runtime& runtime);
// The element helpers of Elements.cpp (after the views and paths exist).
void registerElementClasses(ax::Runtime& runtime);
void registerDeviceClasses(ax::Runtime& runtime);  // Device.cpp
// VLColor's hue-saturation-brightness constructor and luminance (Color.cpp).
ax::Value colorWithHue(double hue, double saturation, double brightness, double alpha);
double colorLuminance(const ax::Value& color);

}  // namespace vl
