// appgenred: the app-categories service. The listener's events run on one
// serial queue, the connections' calls on another, and every request on the
// service's own queue.
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ipc/Listener.h"
#include "services/appgenred/CategoriesServiceInterface.h"
#include "services/appgenred/Log.h"
#include "services/appgenred/ServiceDelegate.h"

int main() {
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
