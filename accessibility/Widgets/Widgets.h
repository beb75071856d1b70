#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

// The widget identifiers of the attribution test, and the identification of
// a list scroll view with widened bounds.
extern "C" AX_EXPORT const char* const JQTickercardIdentifier;
extern "C" AX_EXPORT const char* const JQWeatherWidgetIdentifier;
extern "C" AX_EXPORT const char* const AXWidgetsScrollViewWithFakeBoundsIdentification;

namespace widgets {

ax::Value localized(std::string_view key);

}  // namespace widgets
