#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/root/Root.h"
#include "platform/system/Usage.h"

// The command line of a daemon, checked first thing in main(), before the
// daemon reads or writes anything: the service manager starts daemons
// without arguments, so "--help" (or "-h") prints the usage and the
// environment the daemon reads and ends with 0, and any other argument
// ends with the usage on standard error and 64. A daemon started by hand
// without LUMARO_ROOT would make the system's folders under the real "/";
// when the IPC runtime folder is not there either, that is far likelier a
// forgotten LUMARO_ROOT than a device, so the daemon says so and ends with 1.
namespace platform::system {

// What every daemon reads from its environment.
inline constexpr const char* kDaemonEnvironment =
    "  LUMARO_ROOT          the system root every fixed path lives under (unset: /)\n"
    "  LUMARO_LOG_STDERR    0: no log lines on standard error\n"
    "  LUMARO_LOG_FILE      also append the log lines to this file\n"
    "  LUMARO_LOG_DEBUG     1: debug lines too\n"
    "  LUMARO_LOG_PRIVATE   1: private arguments instead of \"<private>\"\n"
    "  LISTEN_FDS, LISTEN_PID, LISTEN_FDNAMES\n"
    "                       listening sockets handed over by the service manager\n";

struct DaemonUsage {
  const char* name;         // the program, "glyphd"
  const char* description;  // what it does, one or two lines ending in a newline
  const char* environment;  // its own variables beyond kDaemonEnvironment, or ""
};

inline std::string daemonUsageText(const DaemonUsage& usage) {
  return std::string("usage: ") + usage.name + " [--help]\n" + usage.description +
         "Takes no arguments. Environment:\n" + kDaemonEnvironment + usage.environment;
}

// Without LUMARO_ROOT and without sockets handed over, the runtime folder
// must exist; otherwise says why on standard error and returns false.
inline bool daemonRootUsable(const char* name, const std::filesystem::path& runtimeFolder) {
  const char* root = std::getenv("LUMARO_ROOT");
  if ((root != nullptr && *root != '\0') || std::getenv("LISTEN_FDS") != nullptr) return true;
  std::error_code error;
  if (std::filesystem::is_directory(runtimeFolder, error)) return true;
  std::fprintf(stderr,
               "%s: the runtime folder %s does not exist and LUMARO_ROOT is not set, so %s would\n"
               "make the system's folders under /. Set LUMARO_ROOT to the system root to run in\n"
               "(export LUMARO_ROOT=$(mktemp -d)), or create %s to serve this machine's root.\n",
               name, runtimeFolder.c_str(), name, runtimeFolder.c_str());
  return false;
}

// The check at the top of a daemon's main(): returns the status to end
// with, or -1 to go on. `runtimeFolder`: the IPC runtime folder the daemon
// listens in (empty: the daemon listens nowhere).
inline int checkDaemonStart(int argc, char** argv, const DaemonUsage& usage,
                            const std::filesystem::path& runtimeFolder) {
  const std::string text = daemonUsageText(usage);
  if (helpRequested(argc, argv)) return printUsage(text.c_str());
  if (argc > 1) {
    const std::string why = std::string("unknown argument ") + argv[1];
    return usageError(text.c_str(), usage.name, why.c_str());
  }
  if (!runtimeFolder.empty() && !daemonRootUsable(usage.name, runtimeFolder)) return 1;
  return -1;
}

}  // namespace platform::system
