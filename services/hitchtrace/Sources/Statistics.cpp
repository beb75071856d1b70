#include "services/hitchtrace/Sources/Statistics.h"

#include <algorithm>
#include <cstdio>

#include "services/hitchtrace/Sources/NumberParsing.h"

namespace hitchtrace {

namespace {

std::string printf_(const char* format, auto... args) {
  int n = std::snprintf(nullptr, 0, format, args...);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

}  // namespace

UnitValue sizeText(uint64_t bytes) {
  const float n = float(bytes);
  if (bytes >= (uint64_t(1) << 30)) return {n * 0x1p-30f, "GB"};
  if (bytes >= (uint64_t(1) << 20)) return {n * 0x1p-20f, "MB"};
  if (bytes >= 1024) return {n * 0x1p-10f, "kB"};
  return {n, "B"};
}

UnitValue timeText(uint64_t ns) {
  const float t = float(ns);
  if (ns >= 1'000'000'000) return {t / 1e9f, "s"};
  if (ns >= 1'000'000) return {t / 1e6f, "ms"};
  if (ns >= 1000) return {t / 1000.0f, "µs"};
  return {t, "ns"};
}

std::string formatUnit(const UnitValue& value) {
  return printf_("%.2f %s", double(value.value), value.unit);
}

FrequencyTable::FrequencyTable() : fEntries(65536) {
  for (uint32_t i = 0; i < 65536; ++i) {
    fEntries[i].cls = i >> 8;
    fEntries[i].subclass = i & 0xFF;
  }
}

void FrequencyTable::sortByCount() {
  std::sort(fEntries.begin(), fEntries.end(),
            [](const Entry& a, const Entry& b) { return a.count > b.count; });
}

std::string FrequencyTable::lines(uint64_t total) const {
  std::string out;
  for (const Entry& entry : fEntries) {
    if (entry.count == 0) continue;
    const float percent = float(entry.count) / float(total) * 100.0f;
    out += printf_("\t\tC0x%02x,S0x%02x: %8llu events (%#5.2f%%)\n", entry.cls, entry.subclass,
                   static_cast<unsigned long long>(entry.count), double(percent));
  }
  return out;
}

TraceStatistics::TraceStatistics(uint32_t cpuCount) : fSamplingTicks(cpuCount, 0) {}

void TraceStatistics::onEvent(const TraceEvent& event) {
  fFrequencies.count(event.debugid);
  ++fTotal;
  if (fFirst == 0) fFirst = event.timestamp;
  fLast = event.timestamp;
}

void TraceStatistics::onPetSample(const TraceEvent& event) {
  if ((event.debugid & 1) == 0) ++fPetSamples;
}

void TraceStatistics::onSamplingInterval(const TraceEvent& start, const TraceEvent& end) {
  if (end.cpu >= fSamplingTicks.size()) return;
  fSamplingTicks[end.cpu] =
      saturatingAdd(fSamplingTicks[end.cpu], saturatingSub(end.timestamp, start.timestamp));
}

uint64_t TraceStatistics::historyTicks() const { return saturatingSub(fLast, fFirst); }

std::string TraceStatistics::report(bool kernel64, const Converter& convert, int& status) const {
  std::string out = "\tFrequencies:\n";
  out += fFrequencies.lines(fTotal);

  uint64_t ns = 0;
  const uint64_t history = historyTicks();
  status = convert(history, &ns);
  if (status == 0) {
    out += "\tAmount of kerntrace history collected: " + formatUnit(timeText(ns)) + "\n";
  } else {
    out += printf_("\tAmount of kerntrace history collected: %llu mach abs time\n",
                   static_cast<unsigned long long>(history));
  }

  const uint64_t eventSize = kernel64 ? 64 : 32;
  out += "\tTotal hitchtrace buffer size : " +
         formatUnit(sizeText(saturatingMul(eventSize, fTotal))) + "\n";

  if (fPetSamples != 0) {
    out += "\n";
    out += printf_("\tNumber of PET samples: %llu\n", static_cast<unsigned long long>(fPetSamples));
  }

  for (size_t cpu = 0; cpu < fSamplingTicks.size(); ++cpu) {
    const uint64_t ticks = fSamplingTicks[cpu];
    if (ticks == 0) continue;
    status = convert(ticks, &ns);
    if (status == 0) {
      out += printf_("\tTime spent sampling in CPU %d: ", int(cpu)) + formatUnit(timeText(ns)) +
             "\n";
    } else {
      out += printf_("\tTime spent in sampling in CPU %d: %lluticks abs time\n", int(cpu),
                     static_cast<unsigned long long>(ticks));
    }
  }
  return out;
}

}  // namespace hitchtrace
