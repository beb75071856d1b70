#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Value.h"
#include "platform/dispatch/Queue.h"
#include "platform/ipc/Listener.h"

// Event-stream stand-in: a process subscribes to a stream by listening on
// the local service of the stream's name; a sender connects and calls
// "postEvent:" with the event dictionary (its name under "Notification").
// Each event is stamped with the sender's signing identifier (from its
// audit token, "" when the registry does not know it) before the handler
// runs on the given queue.
namespace glyphd::events {

inline constexpr const char* kEventNameKey = "Notification";

using EventHandler = std::function<void(const platform::Dictionary& event, const std::string& sender)>;

const platform::ipc::Interface& eventStreamInterface();
// The subscription (keep it; nullptr when the stream's socket cannot be had).
std::shared_ptr<platform::ipc::Listener> subscribe(const std::string& stream, platform::dispatch::Queue queue,
                                                   EventHandler handler);

}  // namespace glyphd::events
