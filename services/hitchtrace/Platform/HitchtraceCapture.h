#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "services/hitchtrace/Platform/BinaryRegistry.h"
#include "services/hitchtrace/Platform/KernelTrace.h"
#include "services/hitchtrace/Platform/Queues.h"

// Saving and completing trace files: the trace daemon's client library.
//
// What the stand-in daemon knows of the system, all under the system root:
// - the kernel's event buffer and trace state (KernelTrace.h);
// - "/var/run/kerntrace/processes.json": {"processes": [{"pid", "name",
//   "threads": [ids], "binary": {"uuid", "name", "bundleIdentifier",
//   "binaryVersion", "bundleVersion", "bundleShortVersion",
//   "symbols": [{"address", "size", "name"}]}}]}, the running processes;
// - the log archive, by default "/var/log/lumaro": "syslog.json" and
//   "signposts.json", each an array of {"time" (absolute ticks), "message"};
// - "/var/db/tessel/*.plist", the tessel property lists.
// Dump options are a JSON object keyed by the constants below.
namespace hitchtrace {

inline constexpr const char* HTQDumpOptions_ReasonString = "HTQDumpOptions_ReasonString";
inline constexpr const char* HTQDumpOptions_MinTimestamp = "HTQDumpOptions_MinTimestamp";
inline constexpr const char* HTQDumpOptions_NoSymbolicate = "HTQDumpOptions_NoSymbolicate";
inline constexpr const char* HTQDumpOptions_UseDebugbundleForUUID =
    "HTQDumpOptions_UseDebugbundleForUUID";
inline constexpr const char* HTQDumpOptions_CollectSysLogs = "HTQDumpOptions_CollectSysLogs";
inline constexpr const char* HTQDumpOptions_CollectSignposts = "HTQDumpOptions_CollectSignposts";
inline constexpr const char* HTQDumpOptions_ScrubOutput = "HTQDumpOptions_ScrubOutput";
inline constexpr const char* HTQDumpOptions_CollectTesselPlists =
    "HTQDumpOptions_CollectTesselPlists";
inline constexpr const char* HTQDumpOptions_TargetPID = "HTQDumpOptions_TargetPID";
inline constexpr const char* HTQDumpOptions_FullFSyncAfterEvents =
    "HTQDumpOptions_FullFSyncAfterEvents";
inline constexpr const char* HTQDumpOptions_ResampleTruncatedStacks =
    "HTQDumpOptions_ResampleTruncatedStacks";
inline constexpr const char* HTQDumpOptions_SysLogArchive = "HTQDumpOptions_SysLogArchive";
inline constexpr const char* HTQMetadata_TargetPID = "HTQMetadata_TargetPID";

// Results of hitchtrace_symbolicate_file_async besides errno values.
inline constexpr int kSymbolicateDone = 0;
inline constexpr int kSymbolicateNothingKnown = 4;       // no binary of the file is known
inline constexpr int kSymbolicateAlreadyDone = 37;       // the file already has symbols

// Writes a whole trace file of the kernel's buffer to fd (at its offset).
// Returns non-zero when saved.
int hitchtrace_dump_output_with_options_sync(int fd, const nlohmann::json& options);

// The same asynchronously, naming the requesting process (a NUL-terminated
// name of at most 31 bytes) in the metadata; completion runs on the queue.
// The fd and the name must stay valid until the completion has run.
void hitchtrace_save_trace_with_standard_chunks(int fd, const char* requester,
                                                const nlohmann::json& options, void* reserved,
                                                const queues::Queue& queue,
                                                std::function<void(bool)> completion);

// Fills name (size bytes, NUL-terminated) with the name of the process
// responsible for pid and returns that process's pid, or -1.
pid_t get_responsible_pid_and_name(pid_t pid, char* name, size_t size);

// Appends what the options ask for (symbols when NoSymbolicate is 0, system
// logs and signposts of the trace's time span, tessel property lists) to the
// trace file open for reading and writing on fd. The completion runs on the
// queue with whether the file was valid and everything could be added.
void hitchtrace_augment_output(int fd, const nlohmann::json& options, const queues::Queue& queue,
                               std::function<void(bool)> completion);

// Appends a symbols chunk for the binaries of the file's processes. The file
// must be open for appending and stay open until the completion (on the
// queue) has run with kSymbolicate* or an errno value.
void hitchtrace_symbolicate_file_async(kerntrace::File* file, bool useDebugbundleForUUID, int flags,
                                       const queues::Queue& queue, std::function<void(int)> completion);

// Looks addresses up in the symbols of the binary with a UUID.
struct hitchtrace_symbolicator;
hitchtrace_symbolicator* hitchtrace_symbolicator_create();
// Returns a property list {"uuid", "pid", "symbols": [{"address", "name"}]}
// (name "???" where no symbol covers an address), or nothing with error set
// when no binary has the UUID.
std::optional<std::string> hitchtrace_symbolicator_copy_symbol_data_using_uuid_pid_path(
    hitchtrace_symbolicator* symbolicator, bool option, const std::string& uuid, int32_t pid,
    const char* path, int flags, const uint64_t* addresses, size_t count, std::string* error);
void hitchtrace_symbolicator_destroy(hitchtrace_symbolicator* symbolicator);

// The symbolication server: reads requests "<uuid> <pid> <address>" from
// standard input, one a line, and answers each with one line of JSON, until
// the input ends. argv[0] is the tool, argv[1] the subcommand; it takes no
// further arguments. Returns the exit status.
int do_symbolicate_server(int argc, char** argv);

// The main binary of a process of a replayed trace: its name from the file's
// process info and what the binary registry knows of its UUID. Nothing when
// the file does not name the process.
std::optional<BinaryInfo> main_binary_for_pid_in_kerntrace(kerntrace::Session* session,
                                                           int32_t pid);

}  // namespace hitchtrace
