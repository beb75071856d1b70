// appgenred: the app-categories service. The listener's events run on one
// serial queue, the connections' calls on another, and every request on the
// service's own queue.
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ipc/Listener.h"
#include "platform/system/DaemonUsage.h"
#include "services/appgenred/CategoriesServiceInterface.h"
#include "services/appgenred/Log.h"
#include "services/appgenred/ServiceDelegate.h"

namespace {
constexpr platform::system::DaemonUsage kUsage{
    "appgenred",
    "The app-categories service.\n",
    ""};
}  // namespace

int main(int argc, char** argv) {
  const int status = platform::system::checkDaemonStart(argc, argv, kUsage, platform::ipc::Listener::runtimeDirectory());
  if (status >= 0) return status;
  appgenred::serviceLog().info("CategoriesService startup requested");
  ServiceDelegate delegate(nullptr);
  std::string error;
  auto listener = platform::ipc::Listener::forService(appgenred::kServiceName, &error);
  if (!listener) {
    appgenred::serviceLog().fault("%{public}s", error.c_str());
    return 1;
  }
  listener->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.appgenred.listener"));
  listener->setAcceptHandler([&delegate](const std::shared_ptr<platform::ipc::Connection>& connection) {
    return delegate.listenerShouldAcceptNewConnection(connection);
  });
  listener->resume();
  platform::dispatch::runloop::runForever();
  return 0;
}
