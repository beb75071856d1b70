#pragma once

#include <string_view>
#include <vector>

#include "platform/axruntime/Object.h"

// Helpers of the store UI plug-in's categories. Main thread.
namespace mediamart {

using ax::Value;

// The plug-in's string for the key; nil when its bundle is not found.
Value localized(std::string_view key);
// The plug-in's format for the key filled with the arguments; nil when its
// bundle is not found.
Value localizedFormat(std::string_view key, const std::vector<Value>& arguments);

// The store language: the application's _accessibilityContentLanguage
// (VKApplicationAccessibility answers it; any other application nil).
Value storeLanguage();
// The same read by key.
Value storeLanguageByKey();

// super's answer, or nil when there is none (a platform hook the host does
// not have); a failure inside stays inside.
Value superOrNil(const ax::Call& call);
// The message's answer, or nil when the receiver does not answer it.
Value sendSafely(const Value& receiver, std::string_view selector, const ax::Args& args = {});
// The answer of the selector as the host class gave it before any category
// was installed on it: the class's own method, else the inherited one; nil
// when there is neither.
Value hostAnswer(const Value& self, std::string_view hostClass, std::string_view selector, const ax::Args& args = {});

// The stars of the configuration's represented item's average user rating
// (starStringForStarCount); nil without item, review statistics or rating.
// With rated, also nil when the item has fewer than one user rating.
Value ratingStars(const Value& configuration, bool rated);
// The configuration's media word ("video", "ringtone"): its value under
// _accessibilityVideoIconString, nil for configurations without one.
Value mediaWord(const Value& configuration);

// Whether a value has no text (nil, an empty string or attributed string, or
// no text at all).
bool isEmptyText(const Value& text);

}  // namespace mediamart
