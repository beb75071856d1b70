#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "OrbitdProtocol.pb.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Timer.h"

// Counts the IPC traffic per message type and direction and logs one
// "IfcTelem," line per type every 30 s while there is traffic. The timer
// starts with the first START request and ends after a report period with
// nothing recorded; every report starts fresh statistics.
//
// Threads: recordRequest on the receive queue, recordResponse and
// recordIndication on any sending thread, the report on the global queue of
// default priority; one mutex makes each record and the whole report atomic.
class OrbitdInterfaceTelemetry {
 public:
  static constexpr uint64_t kReportIntervalNs = 30'000'000'000ull;

  // `now` reads the continuous clock in ns (tests pass their own);
  // `reportQueue` runs the report (default: the global queue).
  explicit OrbitdInterfaceTelemetry(std::function<uint64_t()> now = {},
                                    std::optional<platform::dispatch::Queue> reportQueue = std::nullopt);
  ~OrbitdInterfaceTelemetry();
  OrbitdInterfaceTelemetry(const OrbitdInterfaceTelemetry&) = delete;
  OrbitdInterfaceTelemetry& operator=(const OrbitdInterfaceTelemetry&) = delete;

  // `sentNs` is the envelope's "timeNs".
  void recordRequest(const proto::orbitd::Request& request, size_t size, uint64_t sentNs);
  void recordResponse(proto::orbitd::Request_Type type, size_t size);
  void recordIndication(proto::orbitd::Indication_Type type, size_t size);

  // One report (the timer's handler; public for tests).
  void report();
  bool timerRunning() const;

 private:
  struct Record {
    int32_t count = 0;
    uint64_t bytes = 0;
    uint64_t delaySum = 0;
    uint64_t delayMax = 0;
    uint64_t delayMin = std::numeric_limits<uint64_t>::max();
    int64_t ageSum = 0;
    int64_t ageMax = 0;
    int64_t ageMin = std::numeric_limits<int64_t>::max();
  };
  using Table = std::unordered_map<int32_t, Record>;

  static void addDelay(Record& record, uint64_t delay);
  void logTable(const char* tag, const Table& table, bool isIndication, bool isRequest) const;

  const std::function<uint64_t()> fNow;
  const platform::dispatch::Queue fReportQueue;
  mutable std::mutex fMutex;
  Table fRequests;
  Table fResponses;
  Table fIndications;
  uint64_t fLastRequestTimeNs = 0;
  std::unique_ptr<platform::dispatch::Timer> fTimer;
  bool fChanged = false;
};
