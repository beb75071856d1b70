#include "orbitd/Sources/Daemon/OrbitdResultWaiter.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "orbitd/Sources/Daemon/OrbitdLog.h"

struct OrbitdResultWaiter::State {
  explicit State(std::string name) : what(std::move(name)) {}

  // True when this call set the result.
  bool set(gnss::Result value) {
    std::lock_guard<std::mutex> lock(mutex);
    if (result) return false;
    result = value;
    ready.notify_all();
    return true;
  }

  const std::string what;
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<gnss::Result> result;
};

// Shared by the copies of one completion; its end without a call is the
// engine dropping the completion.
struct OrbitdResultWaiter::Guard {
  explicit Guard(std::shared_ptr<State> s) : state(std::move(s)) {}
  ~Guard() {
    if (!called && state->set(gnss::kAborted)) {
      orbitd::log::warning().error("#gdm,%{public}s,completion dropped uncalled", state->what.c_str());
    }
  }
  void call(gnss::Result result) {
    called = true;
    if (!state->set(result)) {
      orbitd::log::warning().error("#gdm,%{public}s,completion called again,ignored,result,%{public}d",
                                   state->what.c_str(), static_cast<int>(result));
    }
  }

  const std::shared_ptr<State> state;
  std::atomic<bool> called{false};
};

OrbitdResultWaiter::OrbitdResultWaiter(std::string what) : fState(std::make_shared<State>(std::move(what))) {}

OrbitdResultWaiter::~OrbitdResultWaiter() = default;

gnss::Device::Completion OrbitdResultWaiter::completion() {
  auto guard = std::make_shared<Guard>(fState);
  return [guard](gnss::Result result) { guard->call(result); };
}

gnss::Result OrbitdResultWaiter::wait() {
  std::unique_lock<std::mutex> lock(fState->mutex);
  fState->ready.wait(lock, [this] { return fState->result.has_value(); });
  return *fState->result;
}
