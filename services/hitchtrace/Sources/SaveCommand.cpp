/*
 * Saves the current trace buffer to a file. The tracing state is read first, then the options are
 * parsed, and a StagedFile is opened beside the target so that the path changes only on commit().
 * The default mode dumps synchronously and returns a status; the foreground and background modes
 * start an asynchronous save, park the main thread and end the process from the completion
 * callback. Where the process ends through queues::finish(), destructors do not run, so a stage
 * has to be dropped or committed before that call.
 */
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <memory>
#include <string>

#include "platform/clock/Clock.h"
#include "services/hitchtrace/Platform/HitchtraceCapture.h"
#include "services/hitchtrace/Platform/KernelTrace.h"
#include "services/hitchtrace/Platform/Queues.h"
#include "services/hitchtrace/Sources/NumberParsing.h"
#include "services/hitchtrace/Sources/StagedFile.h"
#include "services/hitchtrace/Sources/Subcommands.h"
#include "services/hitchtrace/Sources/Usage.h"

namespace hitchtrace {

namespace {

constexpr uid_t kRootUid = 0;
constexpr gid_t kAdminGid = 80;

// kDefault takes the synchronous dump and needs background tracing, as kBackground does; the two
// named modes share the asynchronous save.
enum class SaveMode { kDefault, kForeground, kBackground };

// Called for the two asynchronous modes; kDefault has returned before then and would read as
// "background".
const char* modeWord(SaveMode mode) {
  return mode == SaveMode::kForeground ? "foreground" : "background";
}

// A name without a folder, so the file lands in the current directory. The stamp is local time to
// the second: two saves within one second get the same name, and the later commit replaces the
// earlier file.
std::string defaultFileName() {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  return std::string("hitchtrace-trace_") + stamp + ".hitchtrace";
}

}  // namespace

int save_subcommand(int argc, char** argv) {
  uint32_t state = 0;
  // The checks in this function use 0 as off, 1 as foreground and 2 as background; 3 and above are
  // refused as unknown. This comes before option parsing, so with tracing off even a bad option
  // reports the state instead.
  if (kerntrace::setting_read("kerntrace.state", state) != 0 || state >= 3) {
    std::fprintf(stderr, "%sCould not determine tracing state\n", kErrorTag);
    queues::finish(22);
  }
  if (state == 0) {
    std::fprintf(stderr, "%sTracing is off - cannot save trace data to hitchtrace file\n",
                 kErrorTag);
    queues::finish(22);
  }

  static const struct option kLongOptions[] = {
      {"foreground", no_argument, nullptr, 'f'},
      {"background", no_argument, nullptr, 'b'},
      {"keep-partial-file", no_argument, nullptr, 'k'},
      {"reason", required_argument, nullptr, 'r'},
      {"for-last-seconds", required_argument, nullptr, 'l'},
      {"no-symbolicate", no_argument, nullptr, 'n'},
      {"debugbundleForUUID", no_argument, nullptr, 'd'},
      {"continue-tracing", required_argument, nullptr, 'c'},
      {"gather-syslogs", no_argument, nullptr, 'o'},
      {"gather-signposts", no_argument, nullptr, 's'},
      {"scrub-output", no_argument, nullptr, 'S'},
      {"pid", required_argument, nullptr, 'p'},
      {"fullfsync-after-events", no_argument, nullptr, 'F'},
      {"no-resample-truncated-stacks", no_argument, nullptr, 'T'},
      {nullptr, 0, nullptr, 0},
  };
  SaveMode mode = SaveMode::kDefault;
  bool keep = false, noSymbolicate = false, debugbundle = false, syslogs = false,
       signposts = false, scrub = false, fullFsync = false, noResample = false;
  std::optional<std::string> reason;
  std::optional<uint64_t> lastSeconds;
  std::optional<int32_t> targetPid;

  OptionArgs args(argc, argv);
  int c;
  // The leading '+' stops parsing at the first argument that is not an option, so options must
  // come before the file name: `save out -k` leaves two arguments and is refused below.
  while ((c = getopt_long(args.argc(), args.argv(), "+r:Sl:nfbdc:osp:kFT", kLongOptions,
                          nullptr)) != -1) {
    switch (c) {
      case 'f': mode = SaveMode::kForeground; break;
      case 'b': mode = SaveMode::kBackground; break;
      case 'k': keep = true; break;
      case 'r': reason = optarg; break;
      case 'l': {
        // Base 0 applies, so "0x10" means 16 seconds. Zero is refused along with text that is not
        // a number.
        auto n = parseUnsigned(optarg);
        if (!n || *n == 0) {
          std::fprintf(stderr, "Bad for-last-seconds: %s\n", optarg);
          queues::finish(64);
        }
        lastSeconds = n;
        break;
      }
      case 'n': noSymbolicate = true; break;
      case 'd': debugbundle = true; break;
      // The option still consumes its argument, and parsing goes on after the message.
      case 'c': std::fprintf(stderr, "%s-c --continue-tracing is no longer supported", kErrorTag); break;
      case 'o': syslogs = true; break;
      case 's': signposts = true; break;
      case 'S': scrub = true; break;
      case 'p': {
        auto pid = parseInt32(optarg);
        if (!pid) {
          std::fprintf(stderr, "Bad pid: %s\n", optarg);
          queues::finish(64);
        }
        // A negative pid leaves the target unset.
        if (*pid >= 0) targetPid = pid;
        break;
      }
      case 'F': fullFsync = true; break;
      case 'T': noResample = true; break;
      default: print_usage();
    }
  }
  // optind is now the index of the first argument that is not an option; none means a generated
  // name, one is the path.
  const int rest = args.argc() - optind;
  std::string path;
  if (rest == 0) {
    path = defaultFileName();
  } else if (rest == 1) {
    path = args.argv()[optind];
  } else {
    std::fprintf(stderr, "%sPlease specify a hitchtrace file\n", kErrorTag);
    print_usage();
  }
  // Checked before the file exists, so a refused command leaves nothing behind.
  if (noSymbolicate && debugbundle) {
    std::fprintf(stderr,
                 "%sCannot specify use of debugbundleForUUID for symbolication together with "
                 "no-symbolication flag\n",
                 kErrorTag);
    print_usage();
  }

  // A new file beside the target, renamed over it once saved: nothing is
  // written through what stands at the path, and a target that is not a
  // regular file is refused.
  std::string whyNot;
  // Shared, because the completion callback keeps its own reference to the stage. The file starts
  // empty with mode 0660.
  std::shared_ptr<StagedFile> output = StagedFile::create(path, false, 0660, whyNot);
  if (!output) {
    std::fprintf(stderr, "%sunable to create file '%s' to save hitchtrace data: %s\n", kErrorTag,
                 path.c_str(), whyNot.c_str());
    queues::finish(1);
  }
  // The descriptor belongs to `output` and is closed with it, so the stage must live as long as
  // something writes to `fd`.
  const int fd = output->fd();
  // Done on the descriptor, since the new file may have no name until commit().
  if (fchown(fd, kRootUid, kAdminGid) != 0) {
    std::fprintf(stderr, "%scould not change user and group ownership to root/admin: %s\n",
                 kErrorTag, std::strerror(errno));
    output->commit();  // the file stays
    return 1;
  }

  nlohmann::json options = nlohmann::json::object();
  if (reason) {
    options[HTQDumpOptions_ReasonString] = *reason;
  } else {
    options[HTQDumpOptions_ReasonString] =
        mode == SaveMode::kDefault      ? "hitchtrace save mode default"
        : mode == SaveMode::kForeground ? "hitchtrace save mode foreground"
                                        : "hitchtrace save mode background";
  }
  // The span becomes an absolute tick value counted back from now. A span longer than the clock
  // has run gives 0 rather than wrapping to a huge timestamp.
  if (lastSeconds) {
    auto base = platform::clock::timebase();
    options[HTQDumpOptions_MinTimestamp] =
        ticksBefore(platform::clock::absoluteTicks(), *lastSeconds, base.numer, base.denom);
  }
  options[HTQDumpOptions_NoSymbolicate] = noSymbolicate;
  options[HTQDumpOptions_UseDebugbundleForUUID] = debugbundle;
  options[HTQDumpOptions_CollectSysLogs] = syslogs;
  options[HTQDumpOptions_CollectSignposts] = signposts;
  options[HTQDumpOptions_ScrubOutput] = scrub;
  options[HTQDumpOptions_CollectTesselPlists] = true;
  // These three keys are added only when the option was given; otherwise they are absent from the
  // options, not set to a default.
  if (targetPid) options[HTQDumpOptions_TargetPID] = *targetPid;
  if (fullFsync) options[HTQDumpOptions_FullFSyncAfterEvents] = true;
  // The option is negative and the key positive, hence false.
  if (noResample) options[HTQDumpOptions_ResampleTruncatedStacks] = false;

  if (mode == SaveMode::kDefault) {
    if (state != 2) {
      // Drops the last reference, so the destructor removes any hidden file before finish() ends
      // the process.
      output.reset();
      std::fprintf(stderr,
                   "%sTracing is not background, hitchtrace cannot save foreground tracing data\n",
                   kErrorTag);
      queues::finish(22);
    }
    // The dump reports success with a nonzero value, commit() with 0. The order matters: a failed
    // dump skips commit(), so the file at the path keeps its old bytes.
    if (hitchtrace_dump_output_with_options_sync(fd, options) != 0 && output->commit() == 0) {
      std::printf("Saved hitchtrace output to file '%s'.\n", path.c_str());
      return 0;
    }
    std::fprintf(stderr,
                 "%sunable to save hitchtrace data to file '%s' (see syslogs from hitchtraced for "
                 "details).\n",
                 kErrorTag, path.c_str());
    // Puts whatever was written at the path, even though the status is still failure. Without
    // `keep`, returning destroys the stage and drops it.
    if (keep) output->commit();
    return 1;
  }

  if (mode == SaveMode::kForeground && state != 1) {
    // The state is tested before the save starts, while this is the sole reference and reset() is
    // enough to drop the stage.
    output.reset();
    std::fprintf(stderr,
                 "%sTracing is not foreground, cannot save background data as foreground client\n",
                 kErrorTag);
    queues::finish(22);
  }
  if (mode == SaveMode::kBackground) {
    if (state != 2) {
      output.reset();
      std::fprintf(stderr,
                   "%sTracing is not background, cannot save foreground data as background client\n",
                   kErrorTag);
      queues::finish(22);
    }
    // The background check-in has to succeed before the save is requested; the foreground mode
    // goes without it.
    if (int err = kerntrace::setting_write("kerntrace.init_background", 1); err != 0) {
      std::fprintf(stderr, "%sUnable to check in as background tool due to '%s' [%d]\n",
                   kErrorTag, std::strerror(err), -1);
      std::fprintf(stderr, "%sCould not save hitchtrace %s trace output\n", kErrorTag,
                   "background");
      output.reset();
      queues::finish(255);
    }
  }

  // Zero filled, and as long as the size passed below. The asynchronous save is given the bare
  // pointer, so the buffer is released in the completion callback and not here.
  char* requester = new char[32]();
  get_responsible_pid_and_name(getpid(), requester, 32);
  hitchtrace_save_trace_with_standard_chunks(
      fd, requester, options, nullptr, queues::global(),
      [output, requester, path, keep, mode](bool saved) {
        // A failed commit turns the whole save into a failure, so the message, the handling of the
        // partial file and the exit status below agree.
        saved = saved && output->commit() == 0;
        if (saved) {
          std::printf("Saved %s trace output to file '%s'.\n", modeWord(mode), path.c_str());
        } else {
          std::fprintf(stderr, "%sunable to save %s trace data to file '%s' (see syslogs for "
                       "details).\n",
                       kErrorTag, modeWord(mode), path.c_str());
        }
        delete[] requester;
        // With `keep` the partial data replaces the file at the path; if it was commit() that
        // failed, this is a second try.
        if (!saved && keep) output->commit();
        if (!saved && !keep) output->discard();  // the process ends without destructors
        queues::finish(saved ? 0 : 1);
      });
  // The callback ends the process through finish(), so control is not expected back here.
  queues::parkMainThread();
}

}  // namespace hitchtrace
