#pragma once

#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace consentd {

// The text form of an object for logs: its class name and its dictionary
// form, sub-dictionaries rendered the same way, as
//   <Request: {date = 2026-01-01 00:00:00 +0000; identifier = "r1"; ...}>
// Strings are quoted and their control characters escaped; dates are shown
// in UTC. Safe from any thread.
// Both forms are cut off, ending in "...", at kKJLogValueLimit bytes.
std::string kjGenerateDescription(std::string_view className, const platform::Value& dictionary);

// How much of a value or text from a caller, a push or the server a log line
// shows: payloads of up to the IPC frame size and replies of megabytes are
// logged by their beginning.
inline constexpr size_t kKJLogValueLimit = 4096;
inline constexpr size_t kKJLogTextLimit = 1024;

// A value (a push payload, a server reply) in the description form above,
// without a class name, at most kKJLogValueLimit bytes and "...".
std::string kjLogValue(const platform::Value& value);
// A text, or its first kKJLogTextLimit bytes and "... (<size> bytes)".
std::string kjLogText(std::string_view text);

// A date (seconds since 2001-01-01 00:00:00 UTC) as "YYYY-MM-DD hh:mm:ss +0000".
std::string kjDateText(double secondsSince2001);

}  // namespace consentd
