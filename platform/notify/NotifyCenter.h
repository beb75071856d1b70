#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dispatch/Queue.h"

// The notify-center stand-in: named system notifications, each with a
// 64-bit state.
//
// The shared center keeps every state as a file "<root>/var/run/lumaro/notify/<name>"
// holding the decimal value; post() replaces the file atomically, and every
// change of a file reaches the handlers registered for its name (an
// inotify watch on the folder, read by one thread of the process). A
// missing file is state 0.
//
// NotifyCenter is the seam the service talks to; tests may hand in another.
// Every member is safe from any thread; handlers run on their queue.
namespace platform::notify {

inline constexpr uint32_t kNotifyStatusOK = 0;
inline constexpr uint32_t kNotifyStatusFailed = 1000000;
inline constexpr uint32_t kNotifyStatusInvalidName = 1;

class NotifyCenter {
 public:
  using Handler = std::function<void(int token)>;

  // The file-backed center of this process.
  static NotifyCenter& shared();
  virtual ~NotifyCenter() = default;

  // Registers `handler` for changes of `name`, delivered on `queue`. On
  // success *token names the registration; on failure it is untouched and
  // the status is not kNotifyStatusOK.
  virtual uint32_t registerDispatch(const std::string& name, int* token, platform::dispatch::Queue queue,
                                    Handler handler) = 0;
  // The state of the registration's name.
  virtual uint32_t getState(int token, uint64_t* state) = 0;
  // Ends the registration; its handler is not called again.
  virtual uint32_t cancel(int token) = 0;

  // The shared center's folder, and the file of a name in it.
  static std::filesystem::path directory();
  // Sets the state of `name` and notifies its watchers (any process).
  // False when the name is invalid or the file cannot be written.
  static bool post(const std::string& name, uint64_t state);
  // The state of `name` without a registration: 0 when never set.
  static bool readState(const std::string& name, uint64_t* state);
};

}  // namespace platform::notify
