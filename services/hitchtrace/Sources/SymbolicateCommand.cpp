#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/prefs/Store.h"
#include "platform/root/Root.h"
#include "services/hitchtrace/Platform/HitchtraceCapture.h"
#include "services/hitchtrace/Platform/KernelTrace.h"
#include "services/hitchtrace/Platform/Queues.h"
#include "services/hitchtrace/Platform/TraceFile.h"
#include "services/hitchtrace/Platform/TraceFormat.h"
#include "services/hitchtrace/Sources/StagedFile.h"
#include "services/hitchtrace/Sources/Subcommands.h"
#include "services/hitchtrace/Sources/Usage.h"

namespace hitchtrace {

namespace {

constexpr unsigned kEventsBit = 1, kThreadMapBit = 2, kStacksnapBit = 4, kSharedCacheSymbolsBit = 8;

// Host names of the symbol database for this system's and for desktop binaries.
constexpr const char* kLumaroSymbolHost = "uuiddb.lumaro.internal";
constexpr const char* kDunmereSymbolHost = "uuiddb.dunmere.internal";

unsigned presenceBit(uint32_t tag) {
  switch (tag) {
    case format::kTagEvents32:
    case format::kTagEvents64: return kEventsBit;
    case format::kTagThreadMap: return kThreadMapBit;
    case 0x51FE:
    case 0x8002:
    case format::kTagStacksnap: return kStacksnapBit;
    case 0x8001:
    case format::kTagSharedCache: return kSharedCacheSymbolsBit;
    default: return 0;
  }
}

}  // namespace

int symbolicate_subcommand(int argc, char** argv) {
  if (argc < 2) print_usage();
  static const struct option kLongOptions[] = {
      {"debugbundleForUUID", no_argument, nullptr, 'd'},
      {nullptr, 0, nullptr, 0},
  };
  bool debugbundle = false;
  OptionArgs args(argc, argv);
  int c;
  while ((c = getopt_long(args.argc(), args.argv(), "+d", kLongOptions, nullptr)) != -1) {
    if (c != 'd') print_usage();
    debugbundle = true;
  }
  if (optind >= args.argc()) print_usage();
  const std::string path = args.argv()[optind];

  if (debugbundle && access(platform::rootPath("/usr/local/bin/debugbundleForUUID").c_str(), F_OK) != 0) {
    std::fprintf(stderr, "%sNo debugbundleForUUID binary present\n", kErrorTag);
    return 255;
  }

  bool complete = false;
  Damage damage;
  kerntrace::File* scan =
      kerntrace::kerntrace_file_open(path.c_str(), kerntrace::kOpenRead, &damage);
  if (!scan) {
    const int err = errno;
    if (!damage.what.empty())
      std::fprintf(stderr, "%sUnable to read the hitchtrace file: %s\n", kErrorTag,
                   damageText(damage).c_str());
    else
      std::fprintf(stderr, "%sUnable to open the hitchtrace file due to %s\n", kErrorTag,
                   std::strerror(err));
  } else {
    unsigned present = 0;
    kerntrace::kerntrace_file_iterate(scan, 0, [&present](const Chunk& chunk) {
      present |= presenceBit(kerntrace::kerntrace_chunk_tag(chunk));
      return true;
    });
    kerntrace::kerntrace_file_close(scan);
    if (!(present & kEventsBit)) std::printf("hitchtrace kerntrace events chunk:    absent\n");
    if (!(present & kThreadMapBit)) std::printf("hitchtrace threadmap chunk:        absent\n");
    if (!(present & kStacksnapBit)) std::printf("hitchtrace stacksnap chunk:        absent\n");
    if (!(present & kSharedCacheSymbolsBit)) std::printf("hitchtrace dscsym chunk:           absent\n");
    complete = (present & kEventsBit) && (present & kStacksnapBit);

    if (debugbundle) {
      platform::prefs::Store defaults("debugbundleForUUID");
      auto hosts = defaults.stringValue("ForgelineUuidDatabaseHostnames");
      if (!hosts) {
        std::printf("WARNING: Please specify debugbundleForUUID defaults before symbolicating "
                    "hitchtrace files - symbolication may be incomplete\n");
      } else {
        if (hosts->find(kLumaroSymbolHost) == std::string::npos)
          std::printf("WARNING: Symbolication for Lumaro binaries might be incomplete due to "
                      "missing database hostname in defaults\n");
        if (hosts->find(kDunmereSymbolHost) == std::string::npos)
          std::printf("WARNING: Symbolication for Dunmere binaries might be incomplete due to "
                      "missing database hostname in defaults\n");
      }
    }
  }
  if (!complete) {
    // Nothing was symbolicated, so this is not a success.
    std::fprintf(stderr, "%scould not symbolicate incomplete hitchtrace file '%s'.\n", kErrorTag,
                 path.c_str());
    return 1;
  }

  // The symbols are appended to a copy of the file, renamed over it once
  // whole: a failure or a kill on the way leaves the file as it was.
  std::string whyNot;
  std::shared_ptr<StagedFile> copy = StagedFile::copyOf(path, whyNot);
  int err = 0;
  std::shared_ptr<kerntrace::File> file =
      copy ? kerntrace::File::openDescriptor(copy->fd(), kerntrace::File::Mode::kAppend, err) : nullptr;
  if (!file) {
    std::fprintf(stderr, "%sCould not open the hitchtrace file to append symbol chunks (%s)\n", kErrorTag,
                 copy ? std::strerror(err) : whyNot.c_str());
    return 255;
  }
  hitchtrace_symbolicate_file_async(file.get(), debugbundle, 0, queues::main(), [file, copy, path](int result) {
    // Only new symbols change the file; with none to add it stays as it is.
    const bool unchanged = result == kSymbolicateNothingKnown || result == kSymbolicateAlreadyDone;
    const bool ok = result == kSymbolicateDone ? copy->commit() == 0 : unchanged;
    copy->discard();
    if (ok) {
      std::printf("Symbolicated hitchtrace file '%s'.\n", path.c_str());
      queues::finish(0);
    }
    std::fprintf(stderr, "%scould not succesfully symbolicate hitchtrace file '%s'.\n", kErrorTag,
                 path.c_str());
    queues::finish(1);
  });
  queues::parkMainThread();
}

}  // namespace hitchtrace
