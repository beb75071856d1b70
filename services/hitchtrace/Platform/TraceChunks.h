#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Encoders and checked decoders of the fixed-layout chunk payloads of
// TraceFormat.h. Decoders return nothing for a payload of the wrong size or
// with values out of range. Pure functions, safe from any thread.
namespace hitchtrace {

struct TraceEvent {
  uint64_t timestamp = 0;  // absolute ticks
  uint64_t thread = 0;
  uint32_t debugid = 0;
  uint32_t cpu = 0;
  uint64_t args[4] = {0, 0, 0, 0};
};

struct MachineInfo {
  uint32_t cpuCount = 0;
  bool kernel64 = true;
};

struct TimebaseInfo {
  uint32_t numer = 1;
  uint32_t denom = 1;
};

struct TimeSnapshot {
  uint64_t absoluteTicks = 0;
  uint64_t continuousNs = 0;
  double calendarSeconds = 0;
};

struct ThreadMapEntry {
  uint64_t thread = 0;
  int32_t pid = 0;
  std::string command;  // at most 15 bytes are kept
};

std::string encodeMachine(const MachineInfo& machine);
std::optional<MachineInfo> decodeMachine(std::string_view payload);

std::string encodeTimebase(const TimebaseInfo& timebase);
std::optional<TimebaseInfo> decodeTimebase(std::string_view payload);

std::string encodeTimeSnapshot(const TimeSnapshot& snapshot);
std::optional<TimeSnapshot> decodeTimeSnapshot(std::string_view payload);

// 64-byte records (kTagEvents64) or 32-byte records (kTagEvents32, which keep
// the low 32 bits of thread and arguments and only three arguments).
std::string encodeEvents(const std::vector<TraceEvent>& events, bool kernel64);
// Decodes the payload of an events chunk of the given tag; nothing when the
// size is not a whole number of records.
std::optional<std::vector<TraceEvent>> decodeEvents(uint32_t tag, std::string_view payload);

std::string encodeThreadMap(const std::vector<ThreadMapEntry>& entries);
std::optional<std::vector<ThreadMapEntry>> decodeThreadMap(std::string_view payload);

// Builds a whole trace file in memory: the file header, then the chunks in
// the order added. One thread at a time.
class TraceWriter {
 public:
  TraceWriter();
  void addHeaderChunk(uint32_t tag, std::string_view payload);
  void addChunk(uint32_t tag, std::string_view payload);
  const std::string& bytes() const { return fBytes; }

 private:
  std::string fBytes;
};

}  // namespace hitchtrace
