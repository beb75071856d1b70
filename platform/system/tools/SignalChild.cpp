// A process whose signal set-up the signal-thread tests control:
//   platform_system_signal_child <mode>
//   idle          installs nothing
//   int-only      installs a SIGINT handler only
//   term          installs a SIGTERM handler that prints "handled <n>" and exits 0
// It prints "ready" once set up and then waits to be signalled.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/system/SignalThread.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s idle|int-only|term\n", argv[0]);
    return 2;
  }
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
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) pause();
}
