// prismal-renderserver: the render-server stand-in that draws the display
// into its clients' shared pixel buffers (Platform/RenderServer.h).
#include <string>

#include "platform/dispatch/RunLoop.h"
#include "platform/ipc/Listener.h"
#include "platform/log/Log.h"
#include "platform/system/DaemonUsage.h"
#include "services/lessonsnapd/Platform/RenderServer.h"

namespace {
constexpr platform::system::DaemonUsage kUsage{
    "prismal-renderserver",
    "The render-server stand-in: draws the display into its clients' shared pixel buffers.\n",
    ""};
}  // namespace

int main(int argc, char** argv) {
  const int status = platform::system::checkDaemonStart(argc, argv, kUsage, platform::ipc::Listener::runtimeDirectory());
  if (status >= 0) return status;
  std::string error;
  auto listener = lessonsnapd::startRenderServer(&error);
  if (!listener) {
    platform::log::handle("com.orvane.PrismalCore", "RenderServer").error("%{public}s", error.c_str());
    return 1;
  }
  platform::dispatch::runloop::runForever();
}
