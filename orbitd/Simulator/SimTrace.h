#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace gnsssim {

// The JSON-lines trace of the simulated engine: one object per call of the
// daemon and per callback the engine makes, written and flushed at once so a
// test can read it while the engine runs. Without a path nothing is written.
// Threads: record() from any thread.
class SimTrace {
 public:
  explicit SimTrace(const std::string& path);
  ~SimTrace();
  SimTrace(const SimTrace&) = delete;
  SimTrace& operator=(const SimTrace&) = delete;

  // Appends {"seq", "timeNs", "kind", "name", "args"}; kind is "call" for an
  // operation of the daemon, "callback" for a call into the daemon, "hal" for
  // a hardware-service call.
  void record(const char* kind, const std::string& name, nlohmann::json args = nlohmann::json::object());
  // Whether anything is written: callers at every epoch skip building
  // arguments nobody reads.
  bool enabled() const { return fFile != nullptr; }

 private:
  std::mutex fMutex;
  std::FILE* fFile = nullptr;
  uint64_t fSequence = 0;
};

}  // namespace gnsssim
