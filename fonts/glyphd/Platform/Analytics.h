#pragma once

#include <functional>

#include "platform/core/Value.h"

// Analytics stand-in: each event is appended as one JSON line
// {"event": name, "payload": {...}} to "/var/db/analytics/events.jsonl"
// under the system root. The payload is built only when the event is sent
// (lazily, by the builder). Any thread.
namespace glyphd::analytics {

void sendEventLazy(const char* name, const std::function<platform::Dictionary()>& builder);

}  // namespace glyphd::analytics
