/*
 * Converts the payloads of trace chunks between structs and their byte layouts, and builds a trace
 * file in memory from such payloads. Each encoder has a decoder that must agree with it on field
 * order and record size. The decoders check the length before they read through raw pointers and
 * return nullopt for a payload they refuse, so callers need no size checks of their own.
 */
#include "services/hitchtrace/Platform/TraceChunks.h"

#include <cstring>

#include "services/hitchtrace/Platform/Bytes.h"
#include "services/hitchtrace/Platform/TraceFile.h"
#include "services/hitchtrace/Platform/TraceFormat.h"

namespace hitchtrace {

namespace {
const uint8_t* u8(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }
}  // namespace

std::string encodeMachine(const MachineInfo& machine) {
  std::string out;
  bytes::put32(out, machine.cpuCount);
  bytes::put32(out, machine.kernel64 ? format::kMachineFlagKernel64 : 0);
  return out;
}

std::optional<MachineInfo> decodeMachine(std::string_view payload) {
  if (payload.size() != 8) return std::nullopt;
  MachineInfo machine;
  machine.cpuCount = bytes::get32(u8(payload));
  machine.kernel64 = (bytes::get32(u8(payload) + 4) & format::kMachineFlagKernel64) != 0;
  // Readers may rely on a count from 1 to kMaxCpus once this has passed.
  if (machine.cpuCount == 0 || machine.cpuCount > format::kMaxCpus) return std::nullopt;
  return machine;
}

std::string encodeTimebase(const TimebaseInfo& timebase) {
  std::string out;
  bytes::put32(out, timebase.numer);
  bytes::put32(out, timebase.denom);
  return out;
}

std::optional<TimebaseInfo> decodeTimebase(std::string_view payload) {
  if (payload.size() != 8) return std::nullopt;
  TimebaseInfo timebase{bytes::get32(u8(payload)), bytes::get32(u8(payload) + 4)};
  // A zero denominator would make the later conversion of ticks divide by zero.
  if (timebase.numer == 0 || timebase.denom == 0) return std::nullopt;
  return timebase;
}

std::string encodeTimeSnapshot(const TimeSnapshot& snapshot) {
  std::string out;
  bytes::put64(out, snapshot.absoluteTicks);
  bytes::put64(out, snapshot.continuousNs);
  bytes::putDouble(out, snapshot.calendarSeconds);
  return out;
}

std::optional<TimeSnapshot> decodeTimeSnapshot(std::string_view payload) {
  if (payload.size() != 24) return std::nullopt;
  return TimeSnapshot{bytes::get64(u8(payload)), bytes::get64(u8(payload) + 8),
                      bytes::getDouble(u8(payload) + 16)};
}

// A 64-bit record is the timestamp at 0, four arguments from 8, thread at 40, debugid at 48, cpu
// at 52 and eight zero bytes, 64 in all. The 32-bit form takes 32 bytes: it drops the fourth
// argument and cuts the other arguments and the thread to their low 32 bits.
std::string encodeEvents(const std::vector<TraceEvent>& events, bool kernel64) {
  std::string out;
  out.reserve(events.size() * (kernel64 ? format::kEvent64Size : format::kEvent32Size));
  for (const TraceEvent& e : events) {
    bytes::put64(out, e.timestamp);
    if (kernel64) {
      for (uint64_t arg : e.args) bytes::put64(out, arg);
      bytes::put64(out, e.thread);
      bytes::put32(out, e.debugid);
      bytes::put32(out, e.cpu);
      bytes::put64(out, 0);
    } else {
      for (int i = 0; i < 3; ++i) bytes::put32(out, uint32_t(e.args[i]));
      bytes::put32(out, uint32_t(e.thread));
      bytes::put32(out, e.debugid);
      bytes::put32(out, e.cpu);
    }
  }
  return out;
}

std::optional<std::vector<TraceEvent>> decodeEvents(uint32_t tag, std::string_view payload) {
  uint64_t size;
  if (tag == format::kTagEvents64) {
    size = format::kEvent64Size;
  } else if (tag == format::kTagEvents32) {
    size = format::kEvent32Size;
  } else {
    return std::nullopt;
  }
  // An empty payload passes and gives an empty list, not nullopt.
  if (payload.size() % size != 0) return std::nullopt;
  std::vector<TraceEvent> events(payload.size() / size);
  const uint8_t* p = u8(payload);
  for (TraceEvent& e : events) {
    e.timestamp = bytes::get64(p);
    if (size == format::kEvent64Size) {
      for (int i = 0; i < 4; ++i) e.args[i] = bytes::get64(p + 8 + 8 * i);
      e.thread = bytes::get64(p + 40);
      e.debugid = bytes::get32(p + 48);
      e.cpu = bytes::get32(p + 52);
    } else {
      for (int i = 0; i < 3; ++i) e.args[i] = bytes::get32(p + 8 + 4 * i);
      e.thread = bytes::get32(p + 20);
      e.debugid = bytes::get32(p + 24);
      e.cpu = bytes::get32(p + 28);
    }
    p += size;
  }
  return events;
}

std::string encodeThreadMap(const std::vector<ThreadMapEntry>& entries) {
  std::string out;
  for (const ThreadMapEntry& entry : entries) {
    bytes::put64(out, entry.thread);
    bytes::put32(out, uint32_t(entry.pid));
    bytes::put32(out, 0);
    char command[16] = {};
    // At most 15 bytes are copied into the zeroed field, so a zero byte always ends it:
    // "abcdefghijklmnopqr" is stored as "abcdefghijklmno".
    std::memcpy(command, entry.command.data(), std::min<size_t>(entry.command.size(), 15));
    out.append(command, sizeof command);
  }
  return out;
}

std::optional<std::vector<ThreadMapEntry>> decodeThreadMap(std::string_view payload) {
  if (payload.size() % format::kThreadMapRecordSize != 0) return std::nullopt;
  std::vector<ThreadMapEntry> entries(payload.size() / format::kThreadMapRecordSize);
  const uint8_t* p = u8(payload);
  for (ThreadMapEntry& entry : entries) {
    entry.thread = bytes::get64(p);
    entry.pid = int32_t(bytes::get32(p + 8));
    const char* command = reinterpret_cast<const char*>(p + 16);
    // strnlen stops at 16, so a name that fills the field without a zero byte does not run into
    // the next record.
    entry.command.assign(command, strnlen(command, 16));
    p += format::kThreadMapRecordSize;
  }
  return entries;
}

// The file header goes in first, so chunks can simply be appended; they appear in the file in the
// order of the add calls.
TraceWriter::TraceWriter() : fBytes(encodeFileHeader()) {}

void TraceWriter::addHeaderChunk(uint32_t tag, std::string_view payload) {
  fBytes += encodeChunk(tag, format::kChunkKindHeader, payload);
}

void TraceWriter::addChunk(uint32_t tag, std::string_view payload) {
  fBytes += encodeChunk(tag, format::kChunkKindRegular, payload);
}

}  // namespace hitchtrace
