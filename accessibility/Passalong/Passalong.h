/*
 * Declares the bundle's string lookup twice: C linkage taking a Value, and a C++ helper taking
 * plain text.
 */
#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace passalong {

ax::Value localized(std::string_view key);

}  // namespace passalong
