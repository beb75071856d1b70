/*
 * Appends each record to a file as one numbered JSON line under a mutex; a path that is empty or
 * cannot be opened leaves fFile null, and record() then writes nothing.
 */
#include "orbitd/Simulator/SimTrace.h"

#include <time.h>

namespace gnsssim {

SimTrace::SimTrace(const std::string& path) {
  if (!path.empty()) fFile = std::fopen(path.c_str(), "a");
}

SimTrace::~SimTrace() {
  if (fFile) std::fclose(fFile);
}

void SimTrace::record(const char* kind, const std::string& name, nlohmann::json args) {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  std::lock_guard<std::mutex> lock(fMutex);
  if (!fFile) return;
  nlohmann::json line = {{"seq", fSequence++},
                         {"timeNs", static_cast<uint64_t>(now.tv_sec) * 1000000000ull + now.tv_nsec},
                         {"kind", kind},
                         {"name", name},
                         {"args", std::move(args)}};
  // Invalid UTF-8 in an argument is replaced, where dump() would otherwise throw.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), fFile);
  std::fflush(fFile);
}

}  // namespace gnsssim
