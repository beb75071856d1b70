// A process whose signal set-up the signal-thread tests control:
//   platform_system_signal_child <mode>
//   idle          installs nothing
//   int-only      installs a SIGINT handler only
//   term          installs a SIGTERM handler that prints "handled <n>" and exits 0
// It prints "ready" once set up and then waits to be signalled. Bad
// arguments exit 64 (--help prints the usage).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/system/SignalThread.h"
#include "platform/system/Usage.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: platform_system_signal_child idle|int-only|term\n";
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc != 2) return platform::system::usageError(kUsage);
  auto& signals = platform::system::SignalThread::shared();
  if (std::strcmp(argv[1], "int-only") == 0) {
    signals.install(SIGINT, [](int) { std::printf("handled SIGINT\n"); });
  } else if (std::strcmp(argv[1], "term") == 0) {
    signals.install(SIGTERM, [](int signal) {
      std::printf("handled %d\n", signal);
      std::fflush(stdout);
      _exit(0);
    });
  } else if (std::strcmp(argv[1], "idle") != 0) {
    return platform::system::usageError(kUsage, "platform_system_signal_child", "unknown mode");
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) pause();
}
