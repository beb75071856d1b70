#pragma once

#include <mutex>
#include <utility>

namespace platform::dispatch {

// Once-initialisation: the first call of run() runs the function; every
// other call, also a concurrent one, waits until that has finished and then
// returns without running its own. Typical use is a static Once beside the
// singleton it makes.
class Once {
 public:
  Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  template <typename F>
  void run(F&& function) {
    std::call_once(fFlag, std::forward<F>(function));
  }

 private:
  std::once_flag fFlag;
};

}  // namespace platform::dispatch
