#pragma once

#include "platform/axruntime/Object.h"

#include <initializer_list>
#include <string_view>

// Shared by the plug-in's categories. Main thread.
namespace playhub {

// The accessibility label of the host object under that key (nil when the
// member is missing).
ax::Value labelOf(const ax::Value& host, std::string_view key);
// The labels of the members under those keys, joined (empty parts left out).
ax::Value joinedLabels(const ax::Value& host, std::initializer_list<std::string_view> keys);

}  // namespace playhub
