/*
 * Keeps a table of named activities and runs their handlers on the queue each was registered with.
 * Registration looks up the interval in the configuration held at that moment, so
 * setLaunchConfiguration() must come first and does not alter activities already registered.
 * Timers and run() both end in the same handler with kRun.
 */
#include "fonts/glyphd/Platform/BackgroundActivity.h"

#include <fstream>
#include <iterator>

#include "platform/core/ValueCodec.h"

namespace glyphd::activities {

Scheduler& Scheduler::shared() {
  static Scheduler* scheduler = new Scheduler();  // lives as long as the process
  return *scheduler;
}

Scheduler::~Scheduler() { unregisterAll(); }

void Scheduler::setLaunchConfiguration(platform::Dictionary configuration) {
  std::lock_guard<std::mutex> lock(fMutex);
  fConfiguration = std::move(configuration);
}

platform::Dictionary Scheduler::launchConfigurationFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  auto decoded = platform::decodeJson(bytes);
  if (!decoded.value.isDictionary()) return {};
  return decoded.value.dictionaryValue();
}

void Scheduler::registerActivity(const std::string& name, platform::dispatch::Queue queue, Handler handler) {
  // Shared by the table, the timer and the queued blocks, so a block already queued keeps its
  // handler alive when the activity is replaced or unregistered.
  auto shared = std::make_shared<Handler>(std::move(handler));
  std::unique_ptr<platform::dispatch::Timer> old;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    Activity activity{queue, shared, 0, nullptr};
    const platform::Value* criteria = fConfiguration.find(name);
    // An interval that is missing, not a number or below 1 stays 0 and creates no timer. Fractions
    // are cut: 90.7 becomes 90, so the first timed run is due 90 s after registration.
    if (criteria && (*criteria)["Interval"].isNumber() && (*criteria)["Interval"].doubleValue() >= 1)
      activity.intervalSeconds = uint64_t((*criteria)["Interval"].doubleValue());
    if (activity.intervalSeconds > 0) {
      activity.timer = std::make_unique<platform::dispatch::Timer>(queue, [shared] { (*shared)(State::kRun); });
      uint64_t ns = activity.intervalSeconds * 1'000'000'000ull;
      activity.timer->setTimer(platform::dispatch::fromNow(ns), ns, ns / 10);
      activity.timer->resume();
    }
    auto it = fActivities.find(name);
    if (it != fActivities.end()) old = std::move(it->second.timer);
    fActivities.insert_or_assign(name, std::move(activity));
  }
  if (old) old->cancel();
  queue.async([shared] { (*shared)(State::kCheckIn); });
}

bool Scheduler::run(const std::string& name) {
  std::lock_guard<std::mutex> lock(fMutex);
  auto it = fActivities.find(name);
  if (it == fActivities.end()) return false;
  auto handler = it->second.handler;
  it->second.queue.async([handler] { (*handler)(State::kRun); });
  return true;
}

bool Scheduler::isRegistered(const std::string& name) {
  std::lock_guard<std::mutex> lock(fMutex);
  return fActivities.count(name) > 0;
}

uint64_t Scheduler::interval(const std::string& name) {
  std::lock_guard<std::mutex> lock(fMutex);
  auto it = fActivities.find(name);
  return it == fActivities.end() ? 0 : it->second.intervalSeconds;
}

void Scheduler::unregisterAll() {
  std::map<std::string, Activity> gone;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    // Swapping empties the table under the lock and leaves the timers to be cancelled and
    // destroyed without it, as registerActivity() does with a replaced timer.
    gone.swap(fActivities);
  }
  for (auto& [name, activity] : gone)
    if (activity.timer) activity.timer->cancel();
}

}  // namespace glyphd::activities
