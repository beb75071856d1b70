#include "services/hitchtrace/Sources/Usage.h"

#include <getopt.h>

#include <cstdio>

#include "services/hitchtrace/Platform/Queues.h"

namespace hitchtrace {

namespace {
const char* gProgramName = "hitchtrace";
}

std::string damageText(const Damage& damage) {
  return "the file is damaged (" + damage.what + "); reading stopped at byte " +
         std::to_string(damage.offset);
}

const std::vector<const char*>& usageStrings() {
  static const std::vector<const char*> strings = {
      "usage:\n",
      "\tTo view current hitchtrace status on this system:\n",
      "\t\thitchtrace info\n",
      "\tTo configure hitchtrace enablement on this system:\n",
      "\t\thitchtrace enable\n",
      "\t\thitchtrace disable\n",
      "\tTo configure hitchtrace settings on this system:\n",
      "\t\thitchtrace set buffer-size <size in MB>\n",
      "\t\t             kerntrace-filter-descriptor (add:|remove:)<descriptor>\n",
      "\t\t             oncore-sampling-period <period in ns>|disabled\n",
      "\t\t             full-system-sampling-period <period in ns>|disabled\n",
      "\tTo reset hitchtrace to system default settings:\n",
      "\t\thitchtrace reset\n",
      "\tTo reset a specific hitchtrace setting to system default:\n",
      "\t\thitchtrace reset buffer-size\n",
      "\t\t               kerntrace-filter-descriptor\n",
      "\t\t               oncore-sampling-period\n",
      "\t\t               full-system-sampling-period\n",
      "\tTo save hitchtrace information:\n",
      "\t\thitchtrace save [-r <string>] [-d] [-o] [-s] [-p <pid>] [-l <n>] [-n] [-c <n>] <path to file>\n",
      "\t\t    -r --reason <string>                    Adds a reason string to the hitchtrace file\n",
      "\t\t    -l --for-last-seconds <n>               Attempts to limit trace to the last n seconds\n",
      "\t\t    -n --no-symbolicate                     Prevents symbolication of the hitchtrace file\n",
      "\t\t    -d --debugbundleForUUID                        Use debugbundleForUUID to find better symbols. Cannot be used with -n\n",
      "\t\t    -s --gather-signposts                Adds signposts covering the duration of the trace to the hitchtrace file\n",
      "\t\t    -o --gather-syslogs                     Adds syslogs covering the duration of the trace to the hitchtrace file\n",
      "\t\t    -S --scrub-output                       Scrubs hitchtrace data for sensitive information\n",
      "\t\t    -p --pid                                Target process with provided pid\n",
      "\tTo augment a hitchtrace file with additional useful information:\n",
      "\t\thitchtrace augment [-s] [-d] [-a] [-l] [-L <path_to_log_archive] <path_to_file> ...\n",
      "\t\t    Multiple hitchtrace files may be specified, and each will be augmented with the same options\n",
      "\t\t    -s --with-symbols                       Add symbol data to the file.\n",
      "\t\t        Without the -d flag, this will only provide useful symbols when run on the same device and build on which\n\t\t        the hitchtrace file was saved.\n",
      "\t\t    -d --debugbundleForUUID                        (implies -s) Use debugbundleForUUID to find better symbols. This may take a while.\n",
      "\t\t    -a --collect-tessel-plists             Collect tessel plists from the local machine and add them to the file.\n",
      "\t\t    -l --with-signposts-logs             Adds signposts and syslogs covering the duration of trace to hitchtrace file.\n",
      "\t\t        If the -L option isn't specified, the current device's diagnostic store is used\n",
      "\t\t        It is the user's responsibility to ensure that the log archive is from the same device as the hitchtrace file.\n",
      "\t\t    -L --log-archive-path  <path>           (implies -l) Uses the specified log archive when appending signposts and syslogs.\n",
      "\tTo view aggregation about data collected in hitchtrace file:\n",
      "\t\thitchtrace stat [-v] [-s] <path to file>\n",
  };
  return strings;
}

void print_usage() {
  for (const char* line : usageStrings()) std::fputs(line, stderr);
  queues::finish(64);
}

void setprogname(const char* name) { gProgramName = name; }
const char* getprogname() { return gProgramName; }

OptionArgs::OptionArgs(int argc, char** argv) {
  fArgs.push_back(const_cast<char*>(getprogname()));
  for (int i = 1; i < argc; ++i) fArgs.push_back(argv[i]);
  fArgs.push_back(nullptr);
  optind = 0;  // full reinitialisation of glibc's getopt
  opterr = 1;
}

}  // namespace hitchtrace
