#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace signinpane {

ax::Value localized(std::string_view key);

// The identification that marks a table row whose only content is an
// editable text field.
inline constexpr const char* kTextFieldOnlyTag = "AXNHWTableViewCellTextFieldOnlyTag";

// Adds traits to, or removes them from, what the object answers now.
void addTraits(const ax::Value& object, uint64_t traits);
void removeTraits(const ax::Value& object, uint64_t traits);

}  // namespace signinpane
