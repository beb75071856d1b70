#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/hitchtrace/Platform/HitchtraceCapture.h"
#include "services/hitchtrace/Platform/Queues.h"
#include "services/hitchtrace/Sources/StagedFile.h"
#include "services/hitchtrace/Sources/Subcommands.h"
#include "services/hitchtrace/Sources/Usage.h"

namespace hitchtrace {

namespace {

// Augments the files one after another on the main queue; the next file
// starts from the previous one's completion.
struct AugmentChain {
  std::vector<std::string> paths;
  nlohmann::json options;
  size_t next = 0;
  int failures = 0;
};

// Exit statuses are 8 bits: a count of 256 failures must not read as 0.
int failureStatus(int failures) { return std::min(failures, 255); }

void augmentNext(std::shared_ptr<AugmentChain> chain) {
  while (chain->next < chain->paths.size()) {
    const std::string& path = chain->paths[chain->next++];
    // The chunks are appended to a copy of the file, renamed over it once
    // whole: a failure or a kill on the way leaves the file as it was.
    std::string whyNot;
    std::shared_ptr<StagedFile> copy = StagedFile::copyOf(path, whyNot);
    if (!copy) {
      std::fprintf(stderr, "%sUnable to open %s for augmenting - failed due to %s\n", kErrorTag,
                   path.c_str(), whyNot.c_str());
      ++chain->failures;
      continue;
    }
    hitchtrace_augment_output(copy->fd(), chain->options, queues::main(), [chain, copy, path](bool ok) {
      ok = ok && copy->commit() == 0;
      copy->discard();
      if (ok) {
        std::printf("Successfully augmented %s\n", path.c_str());
      } else {
        std::fprintf(stderr, "%sFailed to augment %s (see syslogs for details)\n", kErrorTag,
                     path.c_str());
        ++chain->failures;
      }
      augmentNext(chain);
    });
    return;
  }
  queues::finish(failureStatus(chain->failures));
}

}  // namespace

void augment_subcommand(int argc, char** argv) {
  if (argc < 2) print_usage();
  static const struct option kLongOptions[] = {
      {"with-symbols", no_argument, nullptr, 's'},
      {"debugbundleForUUID", no_argument, nullptr, 'd'},
      {"with-signposts-logs", no_argument, nullptr, 'l'},
      {"log-archive-path", required_argument, nullptr, 'L'},
      {"collect-tessel-plists", no_argument, nullptr, 'a'},
      {nullptr, 0, nullptr, 0},
  };
  bool symbols = false, debugbundle = false, logs = false, tessel = false;
  std::optional<std::string> archive;
  OptionArgs args(argc, argv);
  int c;
  while ((c = getopt_long(args.argc(), args.argv(), "+sdlL:a", kLongOptions, nullptr)) != -1) {
    switch (c) {
      case 's': symbols = true; break;
      case 'd': debugbundle = symbols = true; break;
      case 'l': logs = true; break;
      case 'L': archive = optarg; logs = true; break;
      case 'a': tessel = true; break;
      default: print_usage();
    }
  }
  if (!symbols && !logs && !tessel) {
    std::fprintf(stderr,
                 "%sNo data requested to augment (-s for symbols and/or -l for signposts/logs "
                 "and/or -a for tessel plists)\n",
                 kErrorTag);
    print_usage();
  }
  auto chain = std::make_shared<AugmentChain>();
  for (int i = optind; i < args.argc(); ++i) chain->paths.emplace_back(args.argv()[i]);
  if (chain->paths.empty()) {
    std::fprintf(stderr, "%sPlease specify a hitchtrace file\n", kErrorTag);
    print_usage();
  }
  if (chain->paths.size() == 1) {
    std::printf("Augmenting %s\n", chain->paths[0].c_str());
  } else {
    std::printf("Augmenting %d hitchtrace files...\n", int(chain->paths.size()));
  }
  nlohmann::json options = nlohmann::json::object();
  options[HTQDumpOptions_NoSymbolicate] = symbols ? 0 : 1;
  options[HTQDumpOptions_UseDebugbundleForUUID] = debugbundle;
  options[HTQDumpOptions_CollectSysLogs] = logs;
  options[HTQDumpOptions_CollectSignposts] = logs;
  options[HTQDumpOptions_CollectTesselPlists] = tessel;
  if (archive) options[HTQDumpOptions_SysLogArchive] = *archive;
  if (chain->paths.size() >= 2) options["cache_symbols"] = true;
  chain->options = std::move(options);

  queues::main().async([chain] { augmentNext(chain); });
  queues::parkMainThread();
}

}  // namespace hitchtrace
