#pragma once

#include "platform/axruntime/Object.h"

#include <string_view>

extern "C" ax::Value accessibilityKelpwingLocalizedString(const ax::Value& key);

// Helpers shared by the avatar app's categories and its carousel element.
// Main thread.
namespace avatarface {

// The text of the key in the bundle's table; nil without a bundle.
ax::Value localized(std::string_view key);

// The spoken description of an avatar record (the outside utility class's
// descriptionForAvatarWithRecord:includeVideoPrefix: with NO); nil when the
// utility is missing.
ax::Value avatarDescription(const ax::Value& record);

// The presentation style in which the app is expanded.
inline constexpr uint64_t kExpandedPresentationStyle = 1;

}  // namespace avatarface
