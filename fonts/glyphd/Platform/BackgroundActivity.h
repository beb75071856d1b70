#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Value.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Timer.h"

// Background-activity stand-in: activities registered in check-in mode take
// their schedule from the launch configuration, a property list
// {"<activity name>": {"Interval": seconds}, ...} read at registration
// (LaunchConfiguration::fromFile, or none at all). The handler runs once
// with kCheckIn on the activity's queue, then with kRun each time the
// activity is due (every Interval seconds when the configuration gives
// one) or is run on demand with run().
//
// Threads: any thread; handlers run on the queue given at registration.
namespace glyphd::activities {

enum class State { kCheckIn, kRun };

using Handler = std::function<void(State)>;

class Scheduler {
 public:
  // The process's scheduler.
  static Scheduler& shared();
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // The criteria of later registrations (from the daemon's launch
  // configuration).
  void setLaunchConfiguration(platform::Dictionary configuration);
  // Reads a launch configuration file; empty when it is missing or damaged.
  static platform::Dictionary launchConfigurationFromFile(const std::string& path);

  // Registers (or replaces) an activity in check-in mode.
  void registerActivity(const std::string& name, platform::dispatch::Queue queue, Handler handler);
  // Runs the activity as if it were due (asynchronously on its queue);
  // false when no activity has that name.
  bool run(const std::string& name);
  bool isRegistered(const std::string& name);
  // Seconds between runs, 0 when the activity runs only on demand.
  uint64_t interval(const std::string& name);
  void unregisterAll();

 private:
  struct Activity {
    platform::dispatch::Queue queue;
    std::shared_ptr<Handler> handler;
    uint64_t intervalSeconds = 0;
    std::unique_ptr<platform::dispatch::Timer> timer;
  };
  std::mutex fMutex;
  platform::Dictionary fConfiguration;        // guarded by fMutex
  std::map<std::string, Activity> fActivities;  // guarded by fMutex
};

}  // namespace glyphd::activities
