/*
 * Prints statistics of a saved trace by replaying it. With -v the chunks are listed first through
 * a separate file handle; then aggregate() opens a session, registers callbacks for events and
 * chunks and starts the replay on the main queue. The callbacks fill one StatRun, and the
 * completion handler prints the report and metadata, tears the session down and ends the process
 * with the report's status. Control returns to stat_subcommand() only when the session cannot open
 * the file.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/log/Log.h"
#include "services/hitchtrace/Platform/BinaryRegistry.h"
#include "services/hitchtrace/Platform/HitchtraceCapture.h"
#include "services/hitchtrace/Platform/KernelTrace.h"
#include "services/hitchtrace/Platform/Queues.h"
#include "services/hitchtrace/Platform/TraceFormat.h"
#include "services/hitchtrace/Sources/Statistics.h"
#include "services/hitchtrace/Sources/Subcommands.h"
#include "services/hitchtrace/Sources/Usage.h"

namespace hitchtrace {

namespace {

using namespace kerntrace;

const platform::log::Handle& hitchtrace_log() {
  return platform::log::handle("com.orvane.hitchtrace", "library");
}

// Header chunks are told apart before the switch, so a header tag is not looked up among the
// regular ones. An unknown tag is shown in hexadecimal, for example "chunk with tag 0x1b: ".
std::string chunkName(const Chunk& chunk) {
  char text[64];
  if (chunk.isHeader()) {
    if (chunk.tag == format::kTagTimeSnapshot) return "\ttime snapshot header chunk: ";
    std::snprintf(text, sizeof text, "\theader chunk with tag %#x: ", chunk.tag);
    return text;
  }
  switch (chunk.tag) {
    case format::kTagStacksnap: return "\tstacksnap chunk: ";
    case format::kTagOldSharedCache: return "\told ldso shared cache chunk: ";
    case format::kTagPlistStacksnap: return "\tplist stacksnap chunk: ";
    case format::kTagMetadata: return "\tmetadata chunk: ";
    case format::kTagOldSymbols: return "\told symbols chunk: ";
    case format::kTagSharedCache: return "\tldso shared cache chunk: ";
    case format::kTagSymbols: return "\tsymbols chunk: ";
    case format::kTagProcessInfo: return "\tprocess info chunk: ";
    case format::kTagSignposts: return "\tsignpost chunk:  ";
    case format::kTagSysLog: return "\tos log chunk:  ";
    default:
      std::snprintf(text, sizeof text, "\tchunk with tag %#x: ", chunk.tag);
      return text;
  }
}

// Opens the file on its own and closes it again before aggregate() sets it on a session. A file
// that cannot be opened ends the process here, so no statistics follow.
void listChunks(const std::string& path) {
  Damage damage;
  File* file = kerntrace_file_open(path.c_str(), kOpenRead, &damage);
  if (!file) {
    // Taken before any output, because fprintf may change errno and this value becomes the exit
    // status.
    const int err = errno;
    if (!damage.what.empty())
      std::fprintf(stderr, "%sCannot list file %s: %s\n", kErrorTag, path.c_str(),
                   damageText(damage).c_str());
    else
      std::fprintf(stderr, "%sCannot open file %s\n", kErrorTag, path.c_str());
    queues::finish(err);
  }
  auto print = [](const Chunk& chunk) {
    std::printf("%s%s\n", chunkName(chunk).c_str(),
                formatUnit(sizeText(kerntrace_chunk_size_t(chunk))).c_str());
    return true;
  };
  std::printf("hitchtrace file format for %s is:\n", path.c_str());
  std::printf("  Header Chunks: \n");
  kerntrace_file_header_iterate(file, 0, print);
  std::printf("\n");
  std::printf("  Regular Chunks: \n");
  kerntrace_file_iterate(file, 0, print);
  kerntrace_file_close(file);
  std::printf("----------------------------------------------\n");
}

// The state of one replay, owned by the completion.
struct StatRun {
  // A bare handle with no owner: complete() destroys it, or aggregate() when the file cannot be
  // opened.
  Session* session = nullptr;
  std::unique_ptr<TraceStatistics> statistics;
  bool sort = false;
  std::optional<nlohmann::json> metadata;
  // -1 while no metadata chunk has named a valid pid.
  int32_t targetPid = -1;
};

// Prints, for example, "target process: Name [42] (bundle.id 1.2 (34))". With just one of the two
// bundle versions it stands alone after the identifier; without an identifier the binary version
// fills the brackets. Needs the session, so it must run before that is destroyed.
void printTarget(StatRun& run) {
  auto binary = main_binary_for_pid_in_kerntrace(run.session, run.targetPid);
  if (!binary || !binary->name) {
    // Logging may change errno, so the lookup's value is put back afterwards.
    const int saved = errno;
    hitchtrace_log().error("No name for target pid [%d]", run.targetPid);
    errno = saved;
    return;
  }
  std::printf("target process: %s [%d]", binary->name->c_str(), run.targetPid);
  if (binary->bundleIdentifier || binary->binaryVersion) {
    std::printf(" (");
    if (binary->bundleIdentifier) {
      std::printf("%s", binary->bundleIdentifier->c_str());
      if (binary->bundleShortVersion && binary->bundleVersion) {
        std::printf(" %s (%s)", binary->bundleShortVersion->c_str(),
                    binary->bundleVersion->c_str());
      } else if (binary->bundleShortVersion || binary->bundleVersion) {
        std::printf(" %s", (binary->bundleShortVersion ? binary->bundleShortVersion
                                                       : binary->bundleVersion)->c_str());
      }
    } else {
      std::printf("%s", binary->binaryVersion->c_str());
    }
    std::printf(")");
  }
  std::printf("\n");
}

// Runs once the replay has completed. The report converts ticks through the session and
// printTarget() looks the process up in it, so both come before the session is destroyed.
void complete(StatRun& run) {
  const bool kernel64 = kerntrace_is_kernel_64_bit(run.session);
  std::printf("kerntrace statistics:\n");
  if (run.sort) run.statistics->frequencies().sortByCount();
  // report() sets this, and it becomes the exit status.
  int status = 0;
  std::string report = run.statistics->report(
      kernel64,
      [&run](uint64_t ticks, uint64_t* ns) {
        return kerntrace_convert_timestamp_to_nanoseconds(run.session, ticks, ns);
      },
      status);
  std::fputs(report.c_str(), stdout);
  std::printf("\n");
  if (run.metadata) {
    std::printf("hitchtrace metadata:\n");
    std::printf("%s\n", run.metadata->dump(4).c_str());
    // The pid is set in the same callback as the metadata, so a valid pid implies metadata is
    // present.
    if (run.targetPid >= 0) printTarget(run);
  }
  run.statistics.reset();
  kerntrace_session_destroy(run.session);
  queues::finish(status);
}

// All callbacks are registered before kerntrace_start(). Returns only if the file cannot be set on
// the session; otherwise the process ends in complete() or on a failed start.
void aggregate(const std::string& path, bool sort) {
  auto run = std::make_shared<StatRun>();
  run->sort = sort;
  run->session = kerntrace_session_create();
  PLATFORM_ASSERT(hitchtrace_log(), run->session != nullptr);
  kerntrace_set_execnames_enabled(run->session, false);
  Damage damage;
  if (int err = kerntrace_set_file(run->session, path.c_str(), &damage); err != 0) {
    std::fprintf(stderr, "%sCould not open hitchtrace file for aggregation: %s\n", kErrorTag,
                 damage.what.empty() ? std::strerror(err) : damageText(damage).c_str());
    kerntrace_session_destroy(run->session);
    return;
  }
  // The machine description is checked when the file is set: 1 to kMaxCpus.
  const MachineInfo* machine = kerntrace_get_machine(run->session);
  // Without a machine description the statistics are built for 0 CPUs.
  run->statistics = std::make_unique<TraceStatistics>(machine ? kerntrace_machine_max_cpus(machine)
                                                              : 0);
  // The event callbacks hold this bare pointer. It stays valid during the replay because `run`
  // owns the statistics until complete() resets them.
  TraceStatistics* statistics = run->statistics.get();
  kerntrace_events_all(run->session, [statistics](const TraceEvent& e) { statistics->onEvent(e); });
  kerntrace_events_single(run->session, kPetSampleEvent,
                          [statistics](const TraceEvent& e) { statistics->onPetSample(e); });
  for (uint32_t id : kSamplingIntervalEvents) {
    kerntrace_events_single_paired(run->session, id,
                                   [statistics](const TraceEvent& start, const TraceEvent& end) {
                                     statistics->onSamplingInterval(start, end);
                                   });
  }
  StatRun* raw = run.get();
  kerntrace_chunks(run->session, format::kTagMetadata, [raw](const Chunk& chunk) {
    // Parsing is told not to throw: malformed data gives a discarded value, which is not an
    // object, and the chunk is skipped.
    auto plist = nlohmann::json::parse(kerntrace_chunk_map_data(raw->session, chunk), nullptr,
                                       false);
    if (!plist.is_object()) return;
    // A later metadata chunk replaces the earlier one, but if it has no valid pid the earlier pid
    // stays.
    raw->metadata = plist;
    auto pid = plist.find(HTQMetadata_TargetPID);
    if (pid != plist.end() && pid->is_number_integer()) {
      const int64_t value = pid->get<int64_t>();
      // The range is checked in 64 bits before narrowing; a plain cast would turn 4294967338 into
      // pid 42.
      if (value >= 0 && value <= INT32_MAX) raw->targetPid = int32_t(value);
    }
  });
  kerntrace_chunks(run->session, format::kTagSymbols, [raw](const Chunk& chunk) {
    // Symbols are registered only once a target pid is known, so a symbols chunk delivered before
    // the metadata is passed over.
    if (raw->targetPid < 0) return;
    auto plist = nlohmann::json::parse(kerntrace_chunk_map_data(raw->session, chunk), nullptr,
                                       false);
    if (plist.is_object()) BinaryRegistry::addSymbolsFromHitchtrace(plist);
  });
  // The handler holds a shared reference, which keeps StatRun alive for the bare pointers in the
  // other callbacks.
  kerntrace_set_completion_handler(run->session, [run] { complete(*run); });
  if (int err = kerntrace_start(run->session, queues::main()); err != 0) {
    std::fprintf(stderr, "%skerntrace_start failed with ret %d\n", kErrorTag, err);
    queues::finish(err);
  }
  queues::parkMainThread();
}

}  // namespace

int stat_subcommand(int argc, char** argv) {
  if (argc < 2) print_usage();
  bool verbose = false, sort = false;
  OptionArgs args(argc, argv);
  int c;
  // As '+' ends parsing at the first plain argument, -v and -s must come before the path.
  while ((c = getopt(args.argc(), args.argv(), "+vs")) != -1) {
    switch (c) {
      case 'v': verbose = true; break;
      case 's': sort = true; break;
      default: print_usage();
    }
  }
  if (args.argc() - optind != 1) print_usage();
  const std::string path = args.argv()[optind];
  if (verbose) listChunks(path);
  aggregate(path, sort);
  // Reached only after aggregate() has reported that the file could not be opened.
  return 255;
}

}  // namespace hitchtrace
