/*
 * Picks the subcommand named by the first argument, after checking for root where it is needed,
 * and calls its handler with the argument list moved on by one. An unknown name ends in the usage
 * text.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "services/hitchtrace/Platform/HitchtraceCapture.h"
#include "services/hitchtrace/Sources/Subcommands.h"
#include "services/hitchtrace/Sources/Usage.h"

namespace hitchtrace {

int hitchtrace_main(int argc, char** argv) {
  if (argc < 2) print_usage();
  setprogname("hitchtrace CLI");
  const char* command = argv[1];
  // Whole names are compared, so `symbolicate-server` and `test-symbolicate` pass without root
  // although `symbolicate` does not.
  for (const char* rootOnly : {"save", "post-process", "symbolicate", "reboot"}) {
    if (std::strcmp(command, rootOnly) == 0 && geteuid() != 0) {
      std::fprintf(stderr, "%smust be root to run `hitchtrace %s`.\n", kErrorTag, command);
      return 1;
    }
  }
  // The subcommand's own name becomes its argv[0], which getopt skips: `hitchtrace save -k out`
  // has argc 4 here and hands on 3 arguments, "save", "-k" and "out".
  const int subArgc = argc - 1;
  char** subArgv = argv + 1;
  auto is = [command](const char* name) { return std::strcmp(command, name) == 0; };
  if (is("save")) return save_subcommand(subArgc, subArgv);
  if (is("info")) return info_subcommand(subArgc, subArgv);
  if (is("augment")) augment_subcommand(subArgc, subArgv);
  if (is("symbolicate") || is("post-process")) return symbolicate_subcommand(subArgc, subArgv);
  if (is("set")) set_setting_subcommand(subArgc, subArgv, false);
  if (is("stat")) return stat_subcommand(subArgc, subArgv);
  if (is("enable")) enablement_subcommand(subArgc, subArgv, true);
  if (is("disable")) enablement_subcommand(subArgc, subArgv, false);
  if (is("reset")) {
    if (subArgc == 1) reset_all_subcommand(subArgc, subArgv);
    set_setting_subcommand(subArgc, subArgv, true);
  }
  if (is("symbolicate-server")) return do_symbolicate_server(subArgc, argv);
  if (is("test-symbolicate")) return test_symbolicate_subcommand(subArgc, subArgv);
  if (is("reboot")) return reboot_subcommand(subArgc, subArgv);
  print_usage();
}

}  // namespace hitchtrace
