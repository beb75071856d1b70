/*
 * Keeps kernel settings and a raw event buffer as files in one directory, converts filter
 * descriptors to bitmaps and back, and replays trace files to registered handlers. A session is
 * created, given a file and handlers, started once, and destroyed after the replay. Setting the
 * file checks its chunks and keeps the machine and timebase found there; starting only queues
 * Session::replay, which walks the chunks again on the given queue and fills the process list.
 */
#include "services/hitchtrace/Platform/KernelTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/root/Root.h"
#include "services/hitchtrace/Platform/InputFile.h"
#include "services/hitchtrace/Platform/TraceFormat.h"

namespace hitchtrace::kerntrace {

namespace fs = std::filesystem;

namespace {

fs::path kernelDir() { return platform::rootPath("/var/run/kerntrace"); }

// The name becomes a file name below kernelDir(), so slashes are refused, and a leading dot too,
// which rules out "..".
bool validSettingName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_')) return false;
  }
  return name[0] != '.';
}

// Writes a temporary file beside the target and renames it over the target, so a reader sees the
// old content or the new, not a part. Both must share a file system for rename to work.
int writeFileAtomically(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return ec.value();
  fs::path temp = path;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int err = writeAll(fd, bytes);
  // close may be the first call to report a failed write, so its error counts, but an earlier one
  // from writeAll is kept.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

}  // namespace

int setting_read(const std::string& name, uint32_t& value) {
  if (!validSettingName(name)) return EINVAL;
  int err = 0;
  auto content = readInputFile(kernelDir() / name, kMaxConfigBytes, err);
  if (!content) return err;
  std::string text = content->substr(0, content->find('\n'));
  char* end = nullptr;
  errno = 0;
  unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
  // strtoull negates modulo 2^64, so without the test for a minus "-18446744073709551615" would be
  // read as 1.
  if (text.empty() || text[0] == '-' || errno != 0 || *end != '\0' || parsed > UINT32_MAX)
    return EINVAL;
  value = uint32_t(parsed);
  return 0;
}

int setting_write(const std::string& name, uint32_t value) {
  if (!validSettingName(name)) return EINVAL;
  if (geteuid() != 0) return EPERM;
  // A check-in is accepted only as the value 1 and while the state reads 2; an unset state gives
  // ENOENT, another state EBUSY, and nothing is written.
  if (name == "kerntrace.init_background") {
    uint32_t state = 0;
    if (value != 1) return EINVAL;
    if (int err = setting_read("kerntrace.state", state); err != 0) return err;
    if (state != 2) return EBUSY;
  }
  return writeFileAtomically(kernelDir() / name, std::to_string(value) + "\n");
}

int buffer_append(const std::vector<TraceEvent>& events) {
  std::error_code ec;
  fs::create_directories(kernelDir(), ec);
  if (ec) return ec.value();
  int fd = ::open((kernelDir() / "buffer").c_str(),
                  O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  // The buffer holds bare 64-bit records without chunk headers, the form buffer_read decodes;
  // O_APPEND keeps earlier appends in front.
  int err = writeAll(fd, encodeEvents(events, true));
  ::close(fd);
  return err;
}

int buffer_read(std::vector<TraceEvent>& events) {
  int err = 0;
  auto bytes = readInputFile(kernelDir() / "buffer", kMaxKernelBufferBytes, err);
  if (!bytes) {
    // A missing buffer counts as success with no events. If the bytes end inside a record, the
    // result is EIO and the caller's list stays as it was.
    events.clear();
    return err == ENOENT ? 0 : err;
  }
  auto decoded = decodeEvents(format::kTagEvents64, *bytes);
  if (!decoded) return EIO;
  events = std::move(*decoded);
  return 0;
}

MachineInfo local_machine() {
  unsigned cpus = std::thread::hardware_concurrency();
  MachineInfo machine;
  // hardware_concurrency may return 0 for unknown; decodeMachine refuses counts of 0 or above
  // kMaxCpus, so the value is kept within that range.
  machine.cpuCount = cpus == 0 ? 1 : std::min<unsigned>(cpus, format::kMaxCpus);
  machine.kernel64 = sizeof(void*) == 8;
  return machine;
}

// --- Filters ---

namespace {

bool parseNumber(std::string_view text, unsigned long max, unsigned long& value) {
  // strtoull would accept leading blanks and signs, so a digit must come first. Base 0 then goes
  // by the prefix: "0x10" is 16, "010" is 8, and "08" is refused because octal parsing stops at
  // the 8.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  std::string copy(text);
  char* end = nullptr;
  errno = 0;
  unsigned long long parsed = std::strtoull(copy.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || parsed > max) return false;
  value = static_cast<unsigned long>(parsed);
  return true;
}

void setBit(uint8_t* bitmap, unsigned bit) { bitmap[bit / 8] |= uint8_t(1u << (bit % 8)); }
bool bitSet(const uint8_t* bitmap, unsigned bit) { return (bitmap[bit / 8] >> (bit % 8)) & 1u; }

}  // namespace

// Adds bits and clears none, so the caller zeroes the bitmap to get just these items. For
// "C1,S0x0205", C1 sets bits 256 to 511 (bytes 32 to 63) and S0x0205 sets bit 517, bit 5 of byte
// 64.
int trace_parse_filter(const char* descriptor, uint8_t* bitmap) {
  if (descriptor == nullptr || bitmap == nullptr) return EINVAL;
  std::string_view rest(descriptor);
  if (rest.empty()) return EINVAL;
  while (true) {
    size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    unsigned long n = 0;
    if (item == "ALL") {
      std::memset(bitmap, 0xFF, kFilterBytes);
    } else if (item.size() > 1 && item[0] == 'C' && parseNumber(item.substr(1), 255, n)) {
      for (unsigned sub = 0; sub < 256; ++sub) setBit(bitmap, unsigned(n) * 256 + sub);
    } else if (item.size() > 1 && item[0] == 'S' && parseNumber(item.substr(1), 65535, n)) {
      setBit(bitmap, unsigned(n));
    } else {
      return EINVAL;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return 0;
}

// Prefers the widest item: ALL, then C for a class whose 32 bytes are full, then one S per
// remaining bit. Class 4 full plus subclass 1 of class 5 gives "C0x4,S0x0501".
std::string filter_description(const uint8_t* bitmap) {
  std::string out;
  bool all = true;
  for (size_t i = 0; i < kFilterBytes; ++i) all = all && bitmap[i] == 0xFF;
  if (all) return "ALL";
  char item[16];
  for (unsigned cls = 0; cls < 256; ++cls) {
    bool whole = true;
    for (unsigned i = 0; i < 32; ++i) whole = whole && bitmap[cls * 32 + i] == 0xFF;
    if (whole) {
      std::snprintf(item, sizeof item, "C0x%x", cls);
      if (!out.empty()) out += ',';
      out += item;
      continue;
    }
    for (unsigned sub = 0; sub < 256; ++sub) {
      if (!bitSet(bitmap, cls * 256 + sub)) continue;
      std::snprintf(item, sizeof item, "S0x%04x", cls * 256 + sub);
      if (!out.empty()) out += ',';
      out += item;
    }
  }
  return out;
}

// --- Files ---

File* kerntrace_file_open(const char* path, int mode, Damage* damage) {
  int err = 0;
  auto file = TraceFile::open(path, mode == kOpenAppend ? TraceFile::Mode::kAppend
                                                        : TraceFile::Mode::kRead, err, damage);
  if (!file) {
    errno = err;
    return nullptr;
  }
  return file.release();
}

int kerntrace_file_header_iterate(File* file, int, const ChunkBlock& block) {
  for (const Chunk& chunk : file->chunks()) {
    if (chunk.isHeader() && !block(chunk)) break;
  }
  return 0;
}

int kerntrace_file_iterate(File* file, int, const ChunkBlock& block) {
  for (const Chunk& chunk : file->chunks()) {
    if (!chunk.isHeader() && !block(chunk)) break;
  }
  return 0;
}

uint32_t kerntrace_chunk_tag(const Chunk& chunk) { return chunk.tag; }
uint64_t kerntrace_chunk_size_t(const Chunk& chunk) { return chunk.size; }
std::string_view kerntrace_chunk_map_data(File* file, const Chunk& chunk) {
  return file->data(chunk);
}
void kerntrace_chunk_unmap_data(File*, const Chunk&) {}

int kerntrace_file_close(File* file) {
  delete file;
  return 0;
}

// --- Sessions ---

struct Session {
  std::unique_ptr<TraceFile> file;
  bool execnames = true;
  bool started = false;
  std::optional<MachineInfo> machine;
  std::optional<TimebaseInfo> timebase;
  bool has32BitEvents = false;
  std::vector<EventBlock> allHandlers;
  std::vector<std::pair<uint32_t, EventBlock>> singleHandlers;
  std::vector<std::pair<uint32_t, PairedBlock>> pairedHandlers;
  std::vector<std::pair<uint32_t, SessionChunkBlock>> chunkHandlers;
  std::function<void()> completion;
  // Filled by replay() on its queue, so it is complete only when the completion handler runs.
  std::vector<ProcessInfo> processes;

  void replay();
};

namespace {

void readProcessInfo(std::string_view payload, std::vector<ProcessInfo>& out) {
  // With exceptions off, malformed JSON gives a discarded value that is not an object, so it adds
  // no process. Entries without a usable pid are skipped; a missing name or UUID just stays empty.
  auto json = nlohmann::json::parse(payload, nullptr, false);
  if (!json.is_object() || !json.contains("processes") || !json["processes"].is_array()) return;
  for (const auto& entry : json["processes"]) {
    if (!entry.is_object() || !entry.contains("pid") || !entry["pid"].is_number_integer())
      continue;
    auto pid = entry["pid"].get<int64_t>();
    if (pid < 0 || pid > INT32_MAX) continue;
    ProcessInfo info;
    info.pid = int32_t(pid);
    if (entry.contains("name") && entry["name"].is_string()) info.name = entry["name"];
    if (entry.contains("mainBinaryUUID") && entry["mainBinaryUUID"].is_string())
      info.mainBinaryUUID = entry["mainBinaryUUID"];
    out.push_back(std::move(info));
  }
}

}  // namespace

// One pass in file order. Each event goes to the handlers for all events, then the single ones,
// then the paired ones. The handler lists are iterated in place, so a handler must not register
// others.
void Session::replay() {
  // Open intervals of the paired handlers, by (identifier, thread).
  std::vector<std::map<uint64_t, TraceEvent>> open(pairedHandlers.size());
  for (const Chunk& chunk : file->chunks()) {
    std::string_view payload = file->data(chunk);
    if (!chunk.isHeader() && (chunk.tag == format::kTagEvents64 ||
                              chunk.tag == format::kTagEvents32)) {
      auto events = decodeEvents(chunk.tag, payload);
      for (const TraceEvent& event : events.value_or(std::vector<TraceEvent>{})) {
        for (const auto& handler : allHandlers) handler(event);
        // The qualifier is masked off on both sides, so a handler registered for 0x1000 gets the
        // start 0x1001 and the end 0x1002 alike.
        const uint32_t base = event.debugid & ~format::kFuncMask;
        for (const auto& [id, handler] : singleHandlers) {
          if ((id & ~format::kFuncMask) == base) handler(event);
        }
        for (size_t i = 0; i < pairedHandlers.size(); ++i) {
          if ((pairedHandlers[i].first & ~format::kFuncMask) != base) continue;
          if (event.debugid & format::kFuncStart) {
            // A new start on the same thread replaces the one still open, and an end without an
            // open start is dropped. The map outlives the chunk, so an interval may begin in one
            // chunk and end in a later one.
            open[i][event.thread] = event;
          } else if (event.debugid & format::kFuncEnd) {
            auto it = open[i].find(event.thread);
            if (it == open[i].end()) continue;
            // Copied first, because erase destroys the stored event that the handler still needs.
            TraceEvent start = it->second;
            open[i].erase(it);
            pairedHandlers[i].second(start, event);
          }
        }
      }
    }
    if (!chunk.isHeader() && chunk.tag == format::kTagProcessInfo) {
      // Runs before the chunk handlers, so a handler for this tag already finds the chunk's
      // processes in the list.
      readProcessInfo(payload, processes);
    }
    for (const auto& [tag, handler] : chunkHandlers) {
      if (tag == chunk.tag && !chunk.isHeader()) handler(chunk);
    }
  }
  if (completion) completion();
}

Session* kerntrace_session_create() { return new Session(); }

void kerntrace_set_execnames_enabled(Session* session, bool enabled) {
  session->execnames = enabled;
}

// Checks payloads up front, so that a bad one is reported here with its place in damage, as
// replay() has no way to return an error. The new file replaces session->file only after the last
// chunk has passed.
int kerntrace_set_file(Session* session, const char* path, Damage* damage) {
  int err = 0;
  auto file = TraceFile::open(path, TraceFile::Mode::kRead, err, damage);
  if (!file) return err;
  session->machine.reset();
  session->timebase.reset();
  session->has32BitEvents = false;
  auto undecodable = [damage](const Chunk& chunk, const char* what) {
    if (damage) *damage = {chunk.offset - format::kChunkHeaderSize, what};
    return EINVAL;
  };
  for (const Chunk& chunk : file->chunks()) {
    std::string_view payload = file->data(chunk);
    if (chunk.isHeader() && chunk.tag == format::kTagMachine) {
      session->machine = decodeMachine(payload);
      if (!session->machine) return undecodable(chunk, "a machine description that does not decode");
    } else if (chunk.isHeader() && chunk.tag == format::kTagTimebase) {
      session->timebase = decodeTimebase(payload);
      if (!session->timebase) return undecodable(chunk, "a timebase that does not decode");
    } else if (chunk.isHeader() && chunk.tag == format::kTagTimeSnapshot) {
      if (!decodeTimeSnapshot(payload))
        return undecodable(chunk, "a time snapshot that does not decode");
    } else if (!chunk.isHeader() &&
               (chunk.tag == format::kTagEvents64 || chunk.tag == format::kTagEvents32)) {
      // The length is the only thing decodeEvents can refuse for these two tags, so testing it
      // spares decoding the records twice.
      if (payload.size() % (chunk.tag == format::kTagEvents64 ? format::kEvent64Size
                                                              : format::kEvent32Size) != 0)
        return undecodable(chunk, "an events chunk that ends inside a record");
      session->has32BitEvents = session->has32BitEvents || chunk.tag == format::kTagEvents32;
    } else if (!chunk.isHeader() && chunk.tag == format::kTagThreadMap) {
      if (!decodeThreadMap(payload)) return undecodable(chunk, "a thread map that does not decode");
    }
  }
  session->file = std::move(file);
  return 0;
}

const MachineInfo* kerntrace_get_machine(Session* session) {
  return session->machine ? &*session->machine : nullptr;
}

uint32_t kerntrace_machine_max_cpus(const MachineInfo* machine) {
  return machine ? machine->cpuCount : 0;
}

bool kerntrace_is_kernel_64_bit(Session* session) {
  if (session->machine) return session->machine->kernel64;
  return !session->has32BitEvents;
}

void kerntrace_events_all(Session* session, EventBlock block) {
  session->allHandlers.push_back(std::move(block));
}

void kerntrace_events_single(Session* session, uint32_t debugid, EventBlock block) {
  session->singleHandlers.emplace_back(debugid, std::move(block));
}

void kerntrace_events_single_paired(Session* session, uint32_t debugid, PairedBlock block) {
  session->pairedHandlers.emplace_back(debugid, std::move(block));
}

void kerntrace_chunks(Session* session, uint32_t tag, SessionChunkBlock block) {
  session->chunkHandlers.emplace_back(tag, std::move(block));
}

std::string_view kerntrace_chunk_map_data(Session* session, const Chunk& chunk) {
  return session->file ? session->file->data(chunk) : std::string_view();
}

void kerntrace_set_completion_handler(Session* session, std::function<void()> block) {
  session->completion = std::move(block);
}

// The flag is set before the task is queued and never cleared, so a second call is refused even if
// the replay has not begun. The task holds the bare pointer: the session must outlive the replay.
int kerntrace_start(Session* session, const queues::Queue& queue) {
  if (!session->file) return EINVAL;
  if (session->started) return EALREADY;
  session->started = true;
  queue.async([session] { session->replay(); });
  return 0;
}

int kerntrace_convert_timestamp_to_nanoseconds(Session* session, uint64_t ticks, uint64_t* ns) {
  if (!session->timebase) return ENODATA;
  // 64-bit ticks times a 32-bit numerator can need 96 bits. Multiplying before dividing keeps
  // precision: at 125/3, 24 ticks give 1000 ns and 1 tick gives 41, rounded down. decodeTimebase
  // has already refused a zero denominator.
  unsigned __int128 value =
      (unsigned __int128)ticks * session->timebase->numer / session->timebase->denom;
  if (value > UINT64_MAX) return EOVERFLOW;
  *ns = uint64_t(value);
  return 0;
}

const std::vector<ProcessInfo>& kerntrace_processes(Session* session) {
  return session->processes;
}

void kerntrace_session_destroy(Session* session) { delete session; }

}  // namespace hitchtrace::kerntrace
