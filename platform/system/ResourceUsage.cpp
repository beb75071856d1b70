#include "platform/system/ResourceUsage.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace platform::system {

std::optional<ProcessorTimes> processorTimes() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
  ProcessorTimes times;
  times.user = {usage.ru_utime.tv_sec, usage.ru_utime.tv_usec};
  times.system = {usage.ru_stime.tv_sec, usage.ru_stime.tv_usec};
  return times;
}

std::optional<MemoryUsage> memoryUsage() {
  FILE* file = std::fopen("/proc/self/status", "re");
  if (file == nullptr) return std::nullopt;
  // The fields are "Name:<blanks><number> kB".
  unsigned long long rssKb = 0, anonKb = 0, shmemKb = 0;
  bool haveRss = false, haveAnon = false, haveShmem = false;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    unsigned long long value = 0;
    if (std::sscanf(line, "VmRSS: %llu kB", &value) == 1) {
      rssKb = value;
      haveRss = true;
    } else if (std::sscanf(line, "RssAnon: %llu kB", &value) == 1) {
      anonKb = value;
      haveAnon = true;
    } else if (std::sscanf(line, "RssShmem: %llu kB", &value) == 1) {
      shmemKb = value;
      haveShmem = true;
    }
  }
  std::fclose(file);
  if (!haveRss || !haveAnon || !haveShmem) return std::nullopt;
  MemoryUsage memory;
  memory.residentBytes = rssKb * 1024;
  memory.footprintBytes = (anonKb + shmemKb) * 1024;
  return memory;
}

}  // namespace platform::system
