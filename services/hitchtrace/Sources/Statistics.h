#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "services/hitchtrace/Platform/TraceChunks.h"

// The counting and the texts of "stat": what the replay handlers feed and
// what the completion prints. Used by one thread (the main queue).
namespace hitchtrace {

struct UnitValue {
  float value = 0;
  const char* unit = "";
};

// Byte counts as GB, MB, kB or B; nanoseconds as s, ms, µs or ns.
UnitValue sizeText(uint64_t bytes);
UnitValue timeText(uint64_t ns);
// "%.2f %s" of a UnitValue.
std::string formatUnit(const UnitValue& value);

// Identifiers that "stat" watches.
inline constexpr uint32_t kPetSampleEvent = 0x25040014;
inline constexpr uint32_t kSamplingIntervalEvents[] = {0x25020008, 0x25040024, 0x25030008};

class FrequencyTable {
 public:
  struct Entry {
    uint32_t cls = 0;
    uint32_t subclass = 0;
    uint64_t count = 0;
  };

  FrequencyTable();
  // Counts an event in the entry of its class and subclass.
  void count(uint32_t debugid) { ++fEntries[debugid >> 16].count; }
  // Largest count first; equal counts in no particular order.
  void sortByCount();
  const std::vector<Entry>& entries() const { return fEntries; }
  // One "\t\tC0x..,S0x..: N events (P%)\n" line per non-zero entry, in table order.
  std::string lines(uint64_t total) const;

 private:
  std::vector<Entry> fEntries;  // 65,536, by class * 256 + subclass until sorted
};

class TraceStatistics {
 public:
  // cpuCount 0: no per-processor accounting.
  explicit TraceStatistics(uint32_t cpuCount);

  void onEvent(const TraceEvent& event);
  void onPetSample(const TraceEvent& event);
  void onSamplingInterval(const TraceEvent& start, const TraceEvent& end);

  FrequencyTable& frequencies() { return fFrequencies; }
  uint64_t totalEvents() const { return fTotal; }
  uint64_t historyTicks() const;
  uint64_t petSamples() const { return fPetSamples; }
  const std::vector<uint64_t>& samplingTicks() const { return fSamplingTicks; }

  // Converts ticks to nanoseconds; 0 on success or an errno value.
  using Converter = std::function<int(uint64_t ticks, uint64_t* ns)>;
  // The lines from "\tFrequencies:\n" through the per-processor sampling
  // lines; status gets the result of the last conversion.
  std::string report(bool kernel64, const Converter& convert, int& status) const;

 private:
  FrequencyTable fFrequencies;
  uint64_t fTotal = 0;
  uint64_t fFirst = 0;
  uint64_t fLast = 0;
  uint64_t fPetSamples = 0;
  std::vector<uint64_t> fSamplingTicks;
};

}  // namespace hitchtrace
