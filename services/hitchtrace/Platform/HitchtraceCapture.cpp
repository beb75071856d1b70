#include "services/hitchtrace/Platform/HitchtraceCapture.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/clock/Clock.h"
#include "platform/log/Log.h"
#include "platform/root/Root.h"
#include "services/hitchtrace/Platform/InputFile.h"
#include "services/hitchtrace/Platform/TraceChunks.h"
#include "services/hitchtrace/Platform/TraceFormat.h"

namespace hitchtrace {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Chunk payloads are JSON texts; text that is not UTF-8 (a reason string, a
// tessel file) is stored with replacement characters rather than refused.
constexpr auto kReplaceInvalid = json::error_handler_t::replace;

const platform::log::Handle& daemonLog() {
  return platform::log::handle("com.orvane.hitchtraced", "daemon");
}

// A file the capture reads; missing is silent, any other failure is logged.
std::optional<std::string> readText(const fs::path& path) {
  int err = 0;
  std::string why;
  auto text = readInputFile(path, kMaxListBytes, err, &why);
  if (!text && err != ENOENT) daemonLog().error("cannot read %{public}s", why.c_str());
  return text;
}

// The running processes that the daemon knows of; invalid entries are dropped.
json loadProcesses() {
  json out = json::array();
  auto text = readText(platform::rootPath("/var/run/kerntrace/processes.json"));
  if (!text) return out;
  auto parsed = json::parse(*text, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("processes") || !parsed["processes"].is_array())
    return out;
  for (const auto& entry : parsed["processes"]) {
    if (entry.is_object() && entry.contains("pid") && entry["pid"].is_number_integer())
      out.push_back(entry);
  }
  return out;
}

std::string stringOr(const json& object, const char* key, const char* fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool boolOption(const json& options, const char* key) {
  auto it = options.find(key);
  if (it == options.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number_integer()) return it->get<int64_t>() != 0;
  return false;
}

// The symbols property list of the binaries of the given processes; only
// binaries whose UUID is in uuids when that is given.
json symbolsFor(const json& processes, const std::vector<std::string>* uuids, bool debugbundle) {
  json binaries = json::array();
  for (const auto& process : processes) {
    auto binary = process.find("binary");
    if (binary == process.end() || !binary->is_object()) continue;
    std::string uuid = stringOr(*binary, "uuid", "");
    if (uuid.empty()) continue;
    if (uuids && std::find(uuids->begin(), uuids->end(), uuid) == uuids->end()) continue;
    binaries.push_back(*binary);
  }
  return json{{"binaries", binaries},
              {"source", debugbundle ? "debugbundleForUUID" : "local"}};
}

// Log entries of an archive file within [first, last] (everything when the
// trace has no events), or nothing when the archive lacks the file or it is
// not a list of entries.
std::optional<json> logEntries(const fs::path& archive, const char* name, uint64_t first,
                               uint64_t last, bool scrub) {
  auto text = readText(archive / name);
  if (!text) return std::nullopt;
  auto parsed = json::parse(*text, nullptr, false);
  if (!parsed.is_array()) return std::nullopt;
  json out = json::array();
  for (const auto& entry : parsed) {
    if (!entry.is_object() || !entry.contains("time") || !entry["time"].is_number_unsigned())
      continue;
    uint64_t time = entry["time"].get<uint64_t>();
    if (first <= last && (time < first || time > last)) continue;
    out.push_back(json{{"time", time},
                       {"message", scrub ? "<private>" : stringOr(entry, "message", "")}});
  }
  return out;
}

json tesselPlists() {
  json out = json::object();
  std::error_code ec;
  fs::path dir = platform::rootPath("/var/db/tessel");
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".plist" || !it->is_regular_file(ec)) continue;
    if (auto text = readText(it->path())) out[it->path().filename().string()] = *text;
  }
  return out;
}

// Adds the log chunks that the options ask for; false when an archive that
// the caller named cannot be read.
bool addLogs(const json& options, uint64_t first, uint64_t last,
             const std::function<void(uint32_t, const std::string&)>& add) {
  const bool scrub = boolOption(options, HTQDumpOptions_ScrubOutput);
  fs::path archive = platform::rootPath("/var/log/lumaro");
  bool named = false;
  if (auto it = options.find(HTQDumpOptions_SysLogArchive); it != options.end() && it->is_string()) {
    archive = it->get<std::string>();
    named = true;
  }
  struct Kind {
    const char* option;
    const char* file;
    uint32_t tag;
  } kinds[] = {{HTQDumpOptions_CollectSysLogs, "syslog.json", format::kTagSysLog},
               {HTQDumpOptions_CollectSignposts, "signposts.json", format::kTagSignposts}};
  for (const Kind& kind : kinds) {
    if (!boolOption(options, kind.option)) continue;
    auto entries = logEntries(archive, kind.file, first, last, scrub);
    if (!entries) {
      if (named) {
        daemonLog().error("cannot read log archive %s", archive.c_str());
        return false;
      }
      entries = json::array();
    }
    add(kind.tag, entries->dump(-1, ' ', false, kReplaceInvalid));
  }
  return true;
}

void timeSpan(const std::vector<TraceEvent>& events, uint64_t& first, uint64_t& last) {
  first = UINT64_MAX;
  last = 0;
  for (const TraceEvent& e : events) {
    first = std::min(first, e.timestamp);
    last = std::max(last, e.timestamp);
  }
}

std::optional<std::string> buildTrace(const json& options, const char* requester) {
  std::vector<TraceEvent> events;
  if (int err = kerntrace::buffer_read(events); err != 0) {
    daemonLog().error("cannot read the trace buffer: %{public}s", std::strerror(err));
    return std::nullopt;
  }
  if (auto it = options.find(HTQDumpOptions_MinTimestamp);
      it != options.end() && it->is_number_unsigned()) {
    uint64_t min = it->get<uint64_t>();
    std::erase_if(events, [min](const TraceEvent& e) { return e.timestamp < min; });
  }
  json processes = loadProcesses();

  TraceWriter writer;
  auto timebase = platform::clock::timebase();
  writer.addHeaderChunk(format::kTagTimeSnapshot,
                        encodeTimeSnapshot({platform::clock::absoluteTicks(),
                                            platform::clock::continuousNs(),
                                            platform::clock::calendarSeconds()}));
  writer.addHeaderChunk(format::kTagMachine, encodeMachine(kerntrace::local_machine()));
  writer.addHeaderChunk(format::kTagTimebase, encodeTimebase({timebase.numer, timebase.denom}));
  writer.addChunk(format::kTagEvents64, encodeEvents(events, true));

  std::vector<ThreadMapEntry> threads;
  json stacksnap = json::array();
  json processInfo = json::array();
  for (const auto& process : processes) {
    const int64_t pid = process["pid"].get<int64_t>();
    if (pid < 0 || pid > INT32_MAX) continue;
    std::string name = stringOr(process, "name", "");
    if (auto list = process.find("threads"); list != process.end() && list->is_array()) {
      for (const auto& thread : *list) {
        if (thread.is_number_unsigned())
          threads.push_back({thread.get<uint64_t>(), int32_t(pid), name});
      }
    }
    stacksnap.push_back(json{{"pid", pid}, {"name", name}});
    std::string uuid;
    if (auto binary = process.find("binary"); binary != process.end() && binary->is_object())
      uuid = stringOr(*binary, "uuid", "");
    processInfo.push_back(json{{"pid", pid}, {"name", name}, {"mainBinaryUUID", uuid}});
  }
  writer.addChunk(format::kTagThreadMap, encodeThreadMap(threads));
  writer.addChunk(format::kTagStacksnap, json{{"processes", stacksnap}}.dump(-1, ' ', false, kReplaceInvalid));
  writer.addChunk(format::kTagProcessInfo, json{{"processes", processInfo}}.dump(-1, ' ', false, kReplaceInvalid));

  json metadata = json::object();
  metadata["HTQMetadata_Reason"] = options.value(HTQDumpOptions_ReasonString, std::string());
  if (auto it = options.find(HTQDumpOptions_TargetPID); it != options.end() && it->is_number())
    metadata[HTQMetadata_TargetPID] = *it;
  if (requester) metadata["HTQMetadata_RequestingProcess"] = requester;
  metadata["HTQMetadata_Scrubbed"] = boolOption(options, HTQDumpOptions_ScrubOutput);
  writer.addChunk(format::kTagMetadata, metadata.dump(-1, ' ', false, kReplaceInvalid));

  if (!boolOption(options, HTQDumpOptions_NoSymbolicate)) {
    writer.addChunk(format::kTagSymbols,
                    symbolsFor(processes, nullptr,
                               boolOption(options, HTQDumpOptions_UseDebugbundleForUUID))
                        .dump(-1, ' ', false, kReplaceInvalid));
  }
  uint64_t first, last;
  timeSpan(events, first, last);
  if (!addLogs(options, first, last,
               [&](uint32_t tag, const std::string& payload) { writer.addChunk(tag, payload); }))
    return std::nullopt;
  if (boolOption(options, HTQDumpOptions_CollectTesselPlists))
    writer.addChunk(format::kTagTesselPlists, tesselPlists().dump(-1, ' ', false, kReplaceInvalid));
  return writer.bytes();
}

int dump(int fd, const json& options, const char* requester) {
  auto bytes = buildTrace(options, requester);
  if (!bytes) return 0;
  if (int err = writeAll(fd, *bytes); err != 0) {
    daemonLog().error("cannot write the trace file: %{public}s", std::strerror(err));
    return 0;
  }
  if (boolOption(options, HTQDumpOptions_FullFSyncAfterEvents) && fsync(fd) != 0) return 0;
  return 1;
}

std::vector<std::string> fileUUIDs(const kerntrace::File& file) {
  std::vector<std::string> uuids;
  for (const Chunk& chunk : file.chunks()) {
    if (chunk.isHeader() || chunk.tag != format::kTagProcessInfo) continue;
    auto parsed = json::parse(file.data(chunk), nullptr, false);
    if (!parsed.is_object() || !parsed.contains("processes") || !parsed["processes"].is_array())
      continue;
    for (const auto& process : parsed["processes"]) {
      if (!process.is_object()) continue;
      std::string uuid = stringOr(process, "mainBinaryUUID", "");
      if (!uuid.empty()) uuids.push_back(uuid);
    }
  }
  return uuids;
}

bool hasChunk(const kerntrace::File& file, uint32_t tag) {
  for (const Chunk& chunk : file.chunks()) {
    if (!chunk.isHeader() && chunk.tag == tag) return true;
  }
  return false;
}

}  // namespace

int hitchtrace_dump_output_with_options_sync(int fd, const json& options) {
  return dump(fd, options, nullptr);
}

void hitchtrace_save_trace_with_standard_chunks(int fd, const char* requester, const json& options,
                                                void*, const queues::Queue& queue,
                                                std::function<void(bool)> completion) {
  queue.async([fd, requester, options, completion = std::move(completion)] {
    completion(dump(fd, options, requester) != 0);
  });
}

pid_t get_responsible_pid_and_name(pid_t pid, char* name, size_t size) {
  if (name == nullptr || size == 0) return -1;
  name[0] = '\0';
  char comm[17] = {};
  if (pid == getpid()) {
    if (prctl(PR_GET_NAME, comm, 0, 0, 0) != 0) return -1;
  } else {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    if (!in) return -1;
    std::string line;
    std::getline(in, line);
    std::snprintf(comm, sizeof comm, "%s", line.c_str());
  }
  std::snprintf(name, size, "%s", comm);
  return pid;
}

void hitchtrace_augment_output(int fd, const json& options, const queues::Queue& queue,
                               std::function<void(bool)> completion) {
  queue.async([fd, options, completion = std::move(completion)] {
    int err = 0;
    Damage damage;
    auto file = TraceFile::openDescriptor(fd, TraceFile::Mode::kAppend, err, &damage);
    if (!file) {
      if (!damage.what.empty())
        daemonLog().error("damaged trace file: %{public}s at byte %llu", damage.what.c_str(),
                          static_cast<unsigned long long>(damage.offset));
      else
        daemonLog().error("not a trace file: %{public}s", std::strerror(err));
      completion(false);
      return;
    }
    std::vector<TraceEvent> events;
    for (const Chunk& chunk : file->chunks()) {
      if (chunk.isHeader()) continue;
      if (auto decoded = decodeEvents(chunk.tag, file->data(chunk)))
        events.insert(events.end(), decoded->begin(), decoded->end());
    }
    std::vector<std::pair<uint32_t, std::string>> chunks;
    if (auto it = options.find(HTQDumpOptions_NoSymbolicate);
        it != options.end() && it->is_number_integer() && it->get<int64_t>() == 0) {
      auto uuids = fileUUIDs(*file);
      chunks.emplace_back(format::kTagSymbols,
                          symbolsFor(loadProcesses(), &uuids,
                                     boolOption(options, HTQDumpOptions_UseDebugbundleForUUID))
                              .dump(-1, ' ', false, kReplaceInvalid));
    }
    uint64_t first, last;
    timeSpan(events, first, last);
    bool ok = addLogs(options, first, last, [&](uint32_t tag, const std::string& payload) {
      chunks.emplace_back(tag, payload);
    });
    if (ok && boolOption(options, HTQDumpOptions_CollectTesselPlists))
      chunks.emplace_back(format::kTagTesselPlists, tesselPlists().dump(-1, ' ', false, kReplaceInvalid));
    if (ok) {
      if (int werr = file->appendAll(chunks); werr != 0) {
        daemonLog().error("cannot append to the trace file: %{public}s", std::strerror(werr));
        ok = false;
      }
    }
    completion(ok);
  });
}

void hitchtrace_symbolicate_file_async(kerntrace::File* file, bool useDebugbundleForUUID, int,
                                       const queues::Queue& queue, std::function<void(int)> completion) {
  queue.async([file, useDebugbundleForUUID, completion = std::move(completion)] {
    if (hasChunk(*file, format::kTagSymbols)) {
      completion(kSymbolicateAlreadyDone);
      return;
    }
    auto uuids = fileUUIDs(*file);
    json symbols = symbolsFor(loadProcesses(), &uuids, useDebugbundleForUUID);
    if (symbols["binaries"].empty()) {
      completion(kSymbolicateNothingKnown);
      return;
    }
    completion(file->append(format::kTagSymbols, format::kChunkKindRegular, symbols.dump(-1, ' ', false, kReplaceInvalid)));
  });
}

struct hitchtrace_symbolicator {
  json processes;
};

hitchtrace_symbolicator* hitchtrace_symbolicator_create() {
  return new hitchtrace_symbolicator{loadProcesses()};
}

std::optional<std::string> hitchtrace_symbolicator_copy_symbol_data_using_uuid_pid_path(
    hitchtrace_symbolicator* symbolicator, bool, const std::string& uuid, int32_t pid, const char*,
    int, const uint64_t* addresses, size_t count, std::string* error) {
  const json* binary = nullptr;
  for (const auto& process : symbolicator->processes) {
    auto it = process.find("binary");
    if (it != process.end() && it->is_object() && stringOr(*it, "uuid", "") == uuid) {
      binary = &*it;
      break;
    }
  }
  if (!binary) {
    if (error) *error = "no binary with UUID " + uuid;
    return std::nullopt;
  }
  json symbols = json::array();
  for (size_t i = 0; i < count; ++i) {
    std::string name = "???";
    if (auto list = binary->find("symbols"); list != binary->end() && list->is_array()) {
      for (const auto& symbol : *list) {
        if (!symbol.is_object() || !symbol.contains("address") || !symbol.contains("size") ||
            !symbol["address"].is_number_unsigned() || !symbol["size"].is_number_unsigned())
          continue;
        uint64_t start = symbol["address"].get<uint64_t>();
        uint64_t size = symbol["size"].get<uint64_t>();
        if (addresses[i] >= start && addresses[i] - start < size) {
          name = stringOr(symbol, "name", "???");
          break;
        }
      }
    }
    char address[32];
    std::snprintf(address, sizeof address, "%#llx", static_cast<unsigned long long>(addresses[i]));
    symbols.push_back(json{{"address", address}, {"name", name}});
  }
  return json{{"uuid", uuid}, {"pid", pid}, {"symbols", symbols}}.dump(4);
}

void hitchtrace_symbolicator_destroy(hitchtrace_symbolicator* symbolicator) {
  delete symbolicator;
}

int do_symbolicate_server(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s symbolicate-server\n", argv[0]);
    return 64;
  }
  hitchtrace_symbolicator* symbolicator = hitchtrace_symbolicator_create();
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream request(line);
    std::string uuid, pidText, addressText;
    json reply;
    if (!(request >> uuid >> pidText >> addressText)) {
      reply = json{{"error", "expected <uuid> <pid> <address>"}};
    } else {
      char* end = nullptr;
      errno = 0;
      long long pid = std::strtoll(pidText.c_str(), &end, 10);
      bool pidOk = errno == 0 && *end == '\0' && pid >= INT32_MIN && pid <= INT32_MAX;
      errno = 0;
      unsigned long long address = std::strtoull(addressText.c_str(), &end, 0);
      bool addressOk = errno == 0 && *end == '\0' && addressText[0] != '-';
      std::string error;
      std::optional<std::string> data;
      if (pidOk && addressOk) {
        uint64_t a = address;
        data = hitchtrace_symbolicator_copy_symbol_data_using_uuid_pid_path(
            symbolicator, false, uuid, int32_t(pid), nullptr, 0, &a, 1, &error);
      } else {
        error = "bad pid or address";
      }
      reply = data ? json::parse(*data) : json{{"error", error}};
    }
    std::cout << reply.dump(-1, ' ', false, kReplaceInvalid) << "\n" << std::flush;
  }
  hitchtrace_symbolicator_destroy(symbolicator);
  return 0;
}

std::optional<BinaryInfo> main_binary_for_pid_in_kerntrace(kerntrace::Session* session,
                                                           int32_t pid) {
  for (const auto& process : kerntrace::kerntrace_processes(session)) {
    if (process.pid != pid) continue;
    BinaryInfo info;
    if (!process.mainBinaryUUID.empty()) {
      if (auto known = BinaryRegistry::binaryForUUID(process.mainBinaryUUID)) info = *known;
    }
    if (!info.name && !process.name.empty()) info.name = process.name;
    return info;
  }
  return std::nullopt;
}

}  // namespace hitchtrace
