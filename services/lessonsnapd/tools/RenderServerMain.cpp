// prismal-renderserver: the render-server stand-in that draws the display
// into its clients' shared pixel buffers (Platform/RenderServer.h).
#include <string>

#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "services/lessonsnapd/Platform/RenderServer.h"

int main() {
  std::string error;
  auto listener = lessonsnapd::startRenderServer(&error);
  if (!listener) {
    platform::log::handle("com.orvane.PrismalCore", "RenderServer").error("%{public}s", error.c_str());
    return 1;
  }
  platform::dispatch::runloop::runForever();
}
