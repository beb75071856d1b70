#pragma once

#include <mutex>
#include <string>

#include "platform/core/Value.h"
#include "platform/fontframework/FontError.h"
#include "platform/prefs/Store.h"

// Shared by the source files of Glyphkeeper; not part of its interface.
namespace glyphkeeper::internal {

// The process-wide state lock that every protocol method holds.
std::recursive_mutex& stateMutex();

// Holds the state lock (re-entrant on one thread). Deliveries of pending
// deletions asked for under it (deliverAfterLock) run once the thread holds
// neither a StateLock nor a DeliveryScope any more, so that nobody waits for
// glyphd while holding the lock every client needs.
class StateLock {
 public:
  explicit StateLock(std::recursive_mutex& mutex);
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  std::recursive_mutex& fMutex;
};

// Puts off the deliveries asked for on this thread until it ends (the
// service keeps one around each call, so a reply never waits for glyphd).
class DeliveryScope {
 public:
  DeliveryScope();
  ~DeliveryScope();
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
};

// Asks for the pending deletions kept in `prefs` to be handed to glyphd
// when this thread leaves its last StateLock or DeliveryScope (at once when
// it holds neither).
void deliverAfterLock(platform::prefs::Store& prefs);

// "file:///x" -> "/x" normalised, or "" when not a file URL.
std::string pathOfURL(const platform::Value& url);
platform::Value fileURL(const std::string& path);
// The current date as seconds since 2001.
double now();

}  // namespace glyphkeeper::internal
