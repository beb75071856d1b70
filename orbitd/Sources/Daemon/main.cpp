// The orbitd process entry: decides once whether this device is served,
// then builds the client manager and hands the main thread to the run loop.

#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "orbitd/Sources/Daemon/OrbitdClientManager.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/Daemon/TerminationRelay.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ipc/Listener.h"
#include "platform/root/Root.h"
#include "platform/system/DaemonUsage.h"
#include "platform/system/SignalThread.h"

namespace {

// The client manager's termination, once main has built it.
TerminationRelay gTermination;

// Runs on the platform's signal thread, never in signal context, so it may
// log and queue work.
void onTerminationSignal(int signal) {
  if (signal == SIGINT) {
    orbitd::log::general().notice("#orbitdMain,received SIGINT");
  } else if (signal == SIGTERM) {
    orbitd::log::general().notice("#orbitdMain,received SIGTERM");
  } else {
    return;
  }
  gTermination.signal();
}

}  // namespace

namespace {
constexpr platform::system::DaemonUsage kUsage{
    "orbitd",
    "The satellite-positioning daemon: serves \"com.orvane.orbitd\" with the device's receiver\nengine (on this machine the simulated engine; see orbitd/README.md).\n",
    "  GNSSSIM_SCENARIO     the simulated engine's scenario file (JSON)\n  GNSSSIM_TRACE        a file the simulated engine traces its serial traffic to\n"};
}  // namespace

int main(int argc, char** argv) {
  // Buffers of a megabyte and more (requests and their copies, up to the IPC
  // layer's 16 MiB frames) are mapped on their own and go back to the system
  // when freed. Left to the allocator's moving threshold, they come from the
  // heaps of the threads that made them, each of which keeps its own peak,
  // and the daemon's memory is that sum, not the bound on what it holds.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  const int status = platform::system::checkDaemonStart(argc, argv, kUsage, platform::ipc::Listener::runtimeDirectory());
  if (status >= 0) return status;
  orbitd::log::general();
  orbitd::log::warning();
  orbitd::log::device();
  orbitd::log::nmea();

  const int32_t hardware = OrbitdPlatformInfo::instance()->hardware();
  const bool forceDisable = OrbitdPreferences::instance(OrbitdPreferences::kOrbitd)->forceDisableOrbitd();
  const bool served = hardware >= 1 && hardware <= 40 && hardware != 3;
  if (!served || forceDisable) {
    orbitd::log::general().notice("#orbitdStart,orbitd is disabled and will remain idle");
    platform::dispatch::runloop::runForever();
    return 0;
  }

  orbitd::log::general().notice("#orbitdStart,contSec,%{public}.3f,Build date,{%s %{public}s}",
                                orbitd::util::getContinuousTimeNs() * 1e-9, __DATE__, __TIME__);
  platform::system::SignalThread::shared().install(SIGINT, onTerminationSignal);
  platform::system::SignalThread::shared().install(SIGTERM, onTerminationSignal);

  struct stat info {};
  if (::stat(platform::rootPath("/var/db/orbitd").c_str(), &info) != 0) {
    const int error = errno;
    orbitd::log::general().fault("#orbitdMain,home check failure,%{public}d,%{public}s", error, std::strerror(error));
  } else {
    orbitd::log::general().notice("#orbitdMain,home check success");
  }

  {
    OrbitdClientManager clientManager;
    gTermination.set([&clientManager] {
      orbitd::log::general().notice("#orbitdMain,starting client manager termination");
      clientManager.handleTerminationSignal();
      orbitd::log::general().notice("#orbitdMain,finished client manager termination");
    });
    platform::dispatch::runloop::runForever();
    gTermination.clear();
  }
  return 0;
}
