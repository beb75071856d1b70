#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace consentd {

// One request of the session's request log. Never holds a secret: the URL
// is kept without its query, credential header values are replaced by
// "<redacted>", and bodies are not kept.
struct PVMHARLogEntry {
  double startedAt = 0;  // calendar seconds since 2001
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> requestHeaders;
  long status = 0;  // 0 when no reply came
  uint64_t durationMs = 0;
  std::string error;  // the transfer's error, or ""
};

// The bounded request log of a session: the newest entries, at most
// PVMEphemeralDefaults::harLoggingItemLimit(). Any thread.
class PVMHARLog {
 public:
  void add(PVMHARLogEntry entry);
  std::vector<PVMHARLogEntry> entries() const;

 private:
  mutable std::mutex fMutex;
  std::deque<PVMHARLogEntry> fEntries;
};

}  // namespace consentd
