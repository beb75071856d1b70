/*
 * Accumulates count, size, delay and data age per message type in three tables and turns them into
 * log lines when a report runs. The record methods take the mutex, update one record and set
 * fChanged. A report that finds the flag set logs and clears the tables; one that finds it clear
 * retires the timer, and a later START request creates a new one. Response delays are measured
 * from the latest request of any type, whose time recordRequest leaves in fLastRequestTimeNs.
 */
#include "orbitd/Sources/Daemon/OrbitdInterfaceTelemetry.h"

#include <utility>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdStringify.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"

using proto::orbitd::Request;

namespace {

// The data time stamp of the request types that carry one; 0 for none.
uint64_t dataStamp(const Request& request) {
  switch (request.type()) {
    case Request::INJECT_ASSISTANCE_POSITION: return request.inject_assistance_position().continuous_time_ns();
    case Request::INJECT_ASSISTANCE_TIME: return request.inject_assistance_time().continuous_time_ns();
    case Request::SET_ASSISTANCE_ACCEL: {
      const auto& samples = request.set_assistance_accel().samples();
      // The last sample stands for the whole batch; an empty batch gives 0, so recordRequest notes
      // no age for it.
      return samples.empty() ? 0 : samples.rbegin()->continuous_time_ns();
    }
    case Request::SET_ASSISTANCE_GYRO: {
      const auto& samples = request.set_assistance_gyro().samples();
      return samples.empty() ? 0 : samples.rbegin()->continuous_time_ns();
    }
    case Request::SET_ASSISTANCE_DEM: return request.set_assistance_dem().continuous_time_ns();
    case Request::SET_ASSISTANCE_MAP_VECTOR: return request.set_assistance_map_vector().continuous_time_ns();
    case Request::SET_ASSISTANCE_MOTION_ACTIVITY_CONTEXT:
      return request.set_assistance_motion_activity_context().continuous_time_ns();
    case Request::SET_ASSISTANCE_MOUNT_STATE: return request.set_assistance_mount_state().continuous_time_ns();
    case Request::SET_ASSISTANCE_SPEED_CONSTRAINT:
      return request.set_assistance_speed_constraint().continuous_time_ns();
    case Request::SET_ASSISTANCE_ALONG_TRACK_VELOCITY:
      return request.set_assistance_along_track_velocity().continuous_time_ns();
    case Request::SET_THERMAL_RISK_STATE: return request.set_thermal_risk_state().continuous_time_ns();
    default: return 0;
  }
}

}  // namespace

OrbitdInterfaceTelemetry::OrbitdInterfaceTelemetry(std::function<uint64_t()> now,
                                                   std::optional<platform::dispatch::Queue> reportQueue)
    : fNow(now ? std::move(now) : std::function<uint64_t()>(orbitd::util::getContinuousTimeNs)),
      fReportQueue(reportQueue ? *reportQueue : platform::dispatch::Queue::global(platform::dispatch::Qos::kDefault)) {}

OrbitdInterfaceTelemetry::~OrbitdInterfaceTelemetry() {
  std::unique_ptr<platform::dispatch::Timer> timer;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    // Moved out under the lock but cancelled after it is released, so cancel doesn't run with
    // fMutex held.
    timer = std::move(fTimer);
  }
  if (timer) timer->cancel();
}

// delayMin starts at the type's maximum, so the first delay replaces it. The two comparisons are
// independent because one delay can be both the largest and the smallest.
void OrbitdInterfaceTelemetry::addDelay(Record& record, uint64_t delay) {
  record.delaySum += delay;
  if (delay > record.delayMax) record.delayMax = delay;
  if (delay < record.delayMin) record.delayMin = delay;
}

void OrbitdInterfaceTelemetry::recordRequest(const Request& request, size_t size, uint64_t sentNs) {
  const uint64_t now = fNow();
  std::lock_guard<std::mutex> lock(fMutex);
  Record& record = fRequests[request.type()];
  record.count += 1;
  record.bytes += size;
  fLastRequestTimeNs = now;
  // A send time ahead of this clock reading counts as no delay; the unsigned subtraction would
  // otherwise wrap to a huge value.
  addDelay(record, sentNs > now ? 0 : now - sentNs);
  if (request.type() == Request::START) {
    // Repeated START requests keep the running timer and its schedule.
    if (!fTimer) {
      fTimer = std::make_unique<platform::dispatch::Timer>(fReportQueue, [this] { report(); });
      fTimer->setTimer(platform::dispatch::fromNow(kReportIntervalNs), kReportIntervalNs, 500'000'000ull);
      fTimer->resume();
    }
  } else if (const uint64_t stamp = dataStamp(request); stamp != 0) {
    // The subtraction wraps and the signed cast restores the sign, so a stamp ahead of the clock
    // gives a negative age: now 100 and stamp 130 give -30.
    const int64_t age = static_cast<int64_t>(now - stamp);
    record.ageSum += age;
    if (age > record.ageMax) record.ageMax = age;
    if (age < record.ageMin) record.ageMin = age;
  }
  fChanged = true;
}

void OrbitdInterfaceTelemetry::recordResponse(Request::Type type, size_t size) {
  const uint64_t now = fNow();
  std::lock_guard<std::mutex> lock(fMutex);
  Record& record = fResponses[type];
  record.count += 1;
  record.bytes += size;
  addDelay(record, now - fLastRequestTimeNs);
  fChanged = true;
}

// No delay is kept for indications, so logTable prints -1 in their delay fields.
void OrbitdInterfaceTelemetry::recordIndication(proto::orbitd::Indication_Type type, size_t size) {
  std::lock_guard<std::mutex> lock(fMutex);
  Record& record = fIndications[type];
  record.count += 1;
  record.bytes += size;
  fChanged = true;
}

bool OrbitdInterfaceTelemetry::timerRunning() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fTimer != nullptr;
}

void OrbitdInterfaceTelemetry::logTable(const char* tag, const Table& table, bool isIndication,
                                        bool isRequest) const {
  for (const auto& [type, record] : table) {
    const std::string name = isIndication ? orbitd::util::stringify(static_cast<proto::orbitd::Indication_Type>(type))
                                          : orbitd::util::shorthandStringify(static_cast<Request::Type>(type));
    double minDelay = -1, meanDelay = -1, maxDelay = -1, minAge = -1, meanAge = -1, maxAge = -1;
    if (!isIndication && record.count > 0) {
      minDelay = record.delayMin / 1e6;
      // Nanoseconds to milliseconds, then per message: a sum of 6,000,000 over 3 messages gives
      // 2.0.
      meanDelay = record.delaySum / 1e6 / record.count;
      maxDelay = record.delayMax / 1e6;
    }
    // ageMax starts at 0, so a type without a positive age keeps -1 in all three fields and the
    // untouched starting value of ageMin is not printed.
    if (isRequest && record.count > 0 && record.ageMax > 0) {
      minAge = record.ageMin / 1e6;
      meanAge = record.ageSum / 1e6 / record.count;
      maxAge = record.ageMax / 1e6;
    }
    orbitd::log::general().info(
        "IfcTelem,%{public}s,%{public}s,count,%{public}d,bytes,%{public}zu,minDelayMs,%{public}.1f,meanDelayMs,%{"
        "public}.1f,maxDelayMs,%{public}.1f,minAgeMs,%{public}.1f,meanAgeMs,%{public}.1f,maxAgeMs,%{public}.1f",
        tag, name.c_str(), record.count, static_cast<size_t>(record.bytes), minDelay, meanDelay, maxDelay, minAge,
        meanAge, maxAge);
  }
}

void OrbitdInterfaceTelemetry::report() {
  std::unique_ptr<platform::dispatch::Timer> expired;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    // Nothing was recorded since the last report. Moving the timer out leaves fTimer null, which
    // is what lets the next START create another.
    if (!fChanged) {
      if (fTimer) {
        fTimer->cancel();
        expired = std::move(fTimer);
      }
    } else {
      // Logging and clearing share one lock, so a message is neither counted in two reports nor
      // lost between them.
      logTable("Req", fRequests, false, true);
      logTable("Rsp", fResponses, false, false);
      logTable("Ind", fIndications, true, false);
      fRequests.clear();
      fResponses.clear();
      fIndications.clear();
      fChanged = false;
      return;
    }
  }
  // The report may run from this very timer: destroy it off its handler.
  if (expired) {
    // release() passes ownership to the queued block, which frees the timer when it runs.
    auto* timer = expired.release();
    fReportQueue.async([timer] { delete timer; });
  }
}
