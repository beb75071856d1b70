#include "orbitd/Sources/Daemon/OrbitdResourceWatcher.h"

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"

namespace {
constexpr uint64_t kIntervalNs = 10'000'000'000ull;
constexpr uint64_t kLeewayNs = 500'000'000ull;

double percentOfCore(const platform::system::ProcessorTime& now, const platform::system::ProcessorTime& before,
                     double interval) {
  return (static_cast<double>(now.microseconds - before.microseconds) * 1e-6 +
          static_cast<double>(now.seconds - before.seconds)) *
         100 / interval;
}
}  // namespace

OrbitdResourceWatcher::OrbitdResourceWatcher(Sources sources) : fState(std::make_shared<State>()) {
  fState->sources = std::move(sources);
  Sources& s = fState->sources;
  if (!s.continuousSeconds)
    s.continuousSeconds = [] { return static_cast<double>(orbitd::util::getContinuousTimeNs()) * 1e-9; };
  if (!s.processorTimes) s.processorTimes = [] { return platform::system::processorTimes(); };
  if (!s.memoryUsage) s.memoryUsage = [] { return platform::system::memoryUsage(); };
}

OrbitdResourceWatcher::~OrbitdResourceWatcher() { stop(); }

void OrbitdResourceWatcher::start() {
  {
    std::lock_guard lock(fState->mutex);
    if (fState->active) return;
    fState->active = true;
  }
  fTimer = std::make_unique<platform::dispatch::Timer>(platform::dispatch::Queue::global(),
                                                       [state = fState] { sample(*state, true); });
  orbitd::log::general().debug("OrbitdResourceWatcher, created timer");
  sample(*fState, false);
  fTimer->setTimer(platform::dispatch::fromNow(0), kIntervalNs, kLeewayNs);
  fTimer->resume();
}

void OrbitdResourceWatcher::stop() {
  {
    std::lock_guard lock(fState->mutex);
    fState->active = false;
    fState->previousTime = -1.0;
  }
  if (fTimer) fTimer->cancel();
  fTimer.reset();
}

bool OrbitdResourceWatcher::running() const {
  std::lock_guard lock(fState->mutex);
  return fState->active;
}

void OrbitdResourceWatcher::sample() { sample(*fState, false); }

void OrbitdResourceWatcher::sample(State& state, bool fromTimer) {
  std::lock_guard lock(state.mutex);
  if (fromTimer && !state.active) return;
  const double t = state.sources.continuousSeconds();
  const auto times = state.sources.processorTimes();
  if (!times) {
    orbitd::log::general().debug("Resource,getrusage error");
    return;
  }
  const auto memory = state.sources.memoryUsage();
  if (!memory) {
    orbitd::log::general().debug("Resource,task_info error");
    return;
  }
  const double interval = t - state.previousTime;
  if (state.previousTime >= 0 && interval > 0.1) {
    orbitd::log::general().debug("Resource,user,%.2f,sys,%.2f,residentMB,%.3f,footprintMB,%.3f,interval,%.2f",
                                 percentOfCore(times->user, state.previous.user, interval),
                                 percentOfCore(times->system, state.previous.system, interval),
                                 static_cast<double>(memory->residentBytes) / 1048576.0,
                                 static_cast<double>(memory->footprintBytes) / 1048576.0, interval);
  }
  state.previousTime = t;
  state.previous = *times;
}
