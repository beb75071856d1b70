#pragma once

#include <cstdint>
#include <optional>

// Resource usage of the calling process.
namespace platform::system {

// Processor time as seconds and microseconds (as getrusage gives it).
struct ProcessorTime {
  int64_t seconds = 0;
  int64_t microseconds = 0;

  double totalSeconds() const { return static_cast<double>(seconds) + microseconds * 1e-6; }
};

struct ProcessorTimes {
  ProcessorTime user;
  ProcessorTime system;
};

struct MemoryUsage {
  // Resident set size (VmRSS of /proc/self/status), bytes.
  uint64_t residentBytes = 0;
  // Physical footprint: memory that exists only for this process and would
  // have to be paged out to be reclaimed, i.e. resident anonymous plus
  // resident shared-memory pages (RssAnon + RssShmem of /proc/self/status),
  // bytes. File-backed pages that can simply be dropped are not counted.
  uint64_t footprintBytes = 0;
};

// User and system processor time of the whole process (all threads) so far.
// std::nullopt when the system refuses (errno is left set). Any thread.
std::optional<ProcessorTimes> processorTimes();

// Resident size and footprint now. std::nullopt when /proc/self/status
// cannot be read or lacks the fields. Any thread.
std::optional<MemoryUsage> memoryUsage();

}  // namespace platform::system
