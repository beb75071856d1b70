#include "platform/dispatch/RunLoop.h"
#include "platform/ipc/Zyphlink.h"

namespace platform::ipc {

int serviceMain(const std::string& serviceName,
                std::function<void(const std::shared_ptr<Connection>&)> newConnection) {
  auto listener = Listener::forService(serviceName);
  if (!listener) return 1;
  listener->setTargetQueue(platform::dispatch::Queue::serial(serviceName + ".connections"));
  listener->setEventHandler([newConnection = std::move(newConnection)](const Event& event) {
    if (event.isConnection() && newConnection) newConnection(event.connection);
  });
  listener->resume();
  platform::dispatch::runloop::runForever();
  return 0;
}

}  // namespace platform::ipc
