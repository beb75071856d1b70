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
std::string kjGenerateDescription(std::string_view className, const platform::Value& dictionary);

// A date (seconds since 2001-01-01 00:00:00 UTC) as "YYYY-MM-DD hh:mm:ss +0000".
std::string kjDateText(double secondsSince2001);

}  // namespace consentd
