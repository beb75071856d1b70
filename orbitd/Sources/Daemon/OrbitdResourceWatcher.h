#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/dispatch/Timer.h"
#include "platform/system/ResourceUsage.h"

// Samples the daemon's own processor time and memory every 10 s and logs
// one debug line per sample ("Resource,user,...").
//
// Threads: start on any thread (the engine's thread that accepts a regular
// start), stop on the device queue and in the destructor; samples run on
// the global queue. The sample state is shared with the timer's handler
// and guarded by its mutex: a handler that runs after stop finds the
// watcher inactive and reads nothing, even once the watcher is gone.
class OrbitdResourceWatcher {
 public:
  // What a sample reads; empty members take the platform's.
  struct Sources {
    std::function<double()> continuousSeconds;
    std::function<std::optional<platform::system::ProcessorTimes>()> processorTimes;
    std::function<std::optional<platform::system::MemoryUsage>()> memoryUsage;
  };

  explicit OrbitdResourceWatcher(Sources sources = {});
  ~OrbitdResourceWatcher();
  OrbitdResourceWatcher(const OrbitdResourceWatcher&) = delete;
  OrbitdResourceWatcher& operator=(const OrbitdResourceWatcher&) = delete;

  void start();
  void stop();
  void sample();
  bool running() const;

 private:
  struct State {
    Sources sources;
    std::mutex mutex;
    bool active = false;  // a timer runs
    platform::system::ProcessorTimes previous;
    double previousTime = -1.0;
  };
  // Takes the state's lock itself.
  static void sample(State& state, bool fromTimer);

  const std::shared_ptr<State> fState;
  std::unique_ptr<platform::dispatch::Timer> fTimer;  // start and stop only
};
