#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/hitchtrace/Platform/Queues.h"
#include "services/hitchtrace/Platform/TraceChunks.h"
#include "services/hitchtrace/Platform/TraceFile.h"

// The kernel-trace facility: the kernel's trace settings and event buffer
// (kept in files under the system root, "/var/run/kerntrace"), the filter
// descriptor syntax, trace-file access and replay sessions.
namespace hitchtrace::kerntrace {

// --- Kernel settings ("kerntrace.state", "kerntrace.init_background") ---

// Reads a 32-bit setting. Returns 0 or an errno value (ENOENT when unset).
int setting_read(const std::string& name, uint32_t& value);
// Writes a 32-bit setting; only the effective user 0 may. Writing 1 to
// "kerntrace.init_background" checks the caller in as the background client
// and needs the state to be 2. Returns 0 or an errno value.
int setting_write(const std::string& name, uint32_t value);

// --- The event buffer ---

// Appends events to the buffer (what the kernel records). Returns 0 or errno.
int buffer_append(const std::vector<TraceEvent>& events);
// Reads the buffer, oldest first; an absent buffer is empty. Returns 0 or errno.
int buffer_read(std::vector<TraceEvent>& events);
// The machine that records (processor count, 64-bit kernel).
MachineInfo local_machine();

// --- Filter descriptors ---
//
// A descriptor is a comma-separated list of items, each one of
//   "ALL"        every class and subclass
//   "C<n>"       class n (0-255), all its subclasses
//   "S<n>"       class n >> 8, subclass n & 0xFF (n 0-65535)
// with numbers in decimal, octal (leading 0) or hexadecimal (0x). Blanks are
// not allowed.
inline constexpr size_t kFilterBytes = 65536 / 8;

// Sets the bits of the descriptor's items in bitmap (kFilterBytes bytes, bit
// class * 256 + subclass, least significant bit first). Returns 0, or
// non-zero when the descriptor is rejected (bitmap then unspecified).
int trace_parse_filter(const char* descriptor, uint8_t* bitmap);
// The shortest descriptor of a bitmap ("" when no bit is set).
std::string filter_description(const uint8_t* bitmap);

// --- Trace files ---

enum { kOpenRead = 0, kOpenAppend = 1 };
using File = TraceFile;
using ChunkBlock = std::function<bool(const Chunk&)>;

// Opens a trace file (mode kOpenRead or kOpenAppend); null with errno set
// when the file cannot be opened or is not a valid trace file. For a damaged
// file damage (if given) says where reading stopped (TraceFile::open).
File* kerntrace_file_open(const char* path, int mode, Damage* damage = nullptr);
// Calls block for each header chunk / each regular chunk, in file order,
// while it returns true. Returns 0.
int kerntrace_file_header_iterate(File* file, int flags, const ChunkBlock& block);
int kerntrace_file_iterate(File* file, int flags, const ChunkBlock& block);
uint32_t kerntrace_chunk_tag(const Chunk& chunk);
uint64_t kerntrace_chunk_size_t(const Chunk& chunk);
// The payload, mapped from the file; valid until unmapped or the file closes.
std::string_view kerntrace_chunk_map_data(File* file, const Chunk& chunk);
void kerntrace_chunk_unmap_data(File* file, const Chunk& chunk);
int kerntrace_file_close(File* file);

// --- Replay sessions ---
//
// A session replays one trace file: kerntrace_start queues the replay on the
// given queue, where every handler runs in file order (event handlers for
// the events of each events chunk, chunk handlers for the chunks of their
// tag), then the completion handler. Handlers are registered before start.

struct Session;
struct ProcessInfo {
  int32_t pid = 0;
  std::string name;
  std::string mainBinaryUUID;
};

using EventBlock = std::function<void(const TraceEvent&)>;
using PairedBlock = std::function<void(const TraceEvent& start, const TraceEvent& end)>;
using SessionChunkBlock = std::function<void(const Chunk&)>;

Session* kerntrace_session_create();
void kerntrace_set_execnames_enabled(Session* session, bool enabled);
// Opens and checks the file (every chunk of a known tag must decode).
// Returns 0 or an errno value (EINVAL for an invalid file); for a damaged
// file, or a chunk that does not decode, damage (if given) says where
// reading stopped.
int kerntrace_set_file(Session* session, const char* path, Damage* damage = nullptr);
// The file's machine description, or null when it has none.
const MachineInfo* kerntrace_get_machine(Session* session);
uint32_t kerntrace_machine_max_cpus(const MachineInfo* machine);
// From the machine description; without one, false when the file holds
// 32-bit event records.
bool kerntrace_is_kernel_64_bit(Session* session);
void kerntrace_events_all(Session* session, EventBlock block);
// Events whose identifier equals debugid apart from the function qualifier.
void kerntrace_events_single(Session* session, uint32_t debugid, EventBlock block);
// Start and end events of debugid (qualifier bits 1 and 2) on one thread.
void kerntrace_events_single_paired(Session* session, uint32_t debugid, PairedBlock block);
void kerntrace_chunks(Session* session, uint32_t tag, SessionChunkBlock block);
std::string_view kerntrace_chunk_map_data(Session* session, const Chunk& chunk);
void kerntrace_set_completion_handler(Session* session, std::function<void()> block);
// Returns 0, or an errno value when no file is set or the session was started.
int kerntrace_start(Session* session, const queues::Queue& queue);
// Ticks to nanoseconds with the file's timebase. Returns 0, ENODATA without
// a timebase, EOVERFLOW when the result does not fit.
int kerntrace_convert_timestamp_to_nanoseconds(Session* session, uint64_t ticks, uint64_t* ns);
// The processes that the file's process-info chunks describe (after replay).
const std::vector<ProcessInfo>& kerntrace_processes(Session* session);
void kerntrace_session_destroy(Session* session);

}  // namespace hitchtrace::kerntrace
