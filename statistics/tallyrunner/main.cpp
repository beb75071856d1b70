// tallyrunner: the remote evaluator service. Serves for the life of the
// process; the listener's events run on one serial queue, each accepted
// connection's requests on a queue of its own.
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ipc/Listener.h"
#include "platform/log/Log.h"
#include "platform/system/DaemonUsage.h"
#include "statistics/tallyrunner/Error.h"
#include "statistics/tallyrunner/KWXRemoteEvaluatorInterface.h"
#include "statistics/tallyrunner/ServiceDelegate.h"

namespace {
constexpr platform::system::DaemonUsage kUsage{
    "tallyrunner",
    "The remote evaluator service: evaluates private-statistics recipes.\n",
    ""};
}  // namespace

int main(int argc, char** argv) {
  const int status = platform::system::checkDaemonStart(argc, argv, kUsage, platform::ipc::Listener::runtimeDirectory());
  if (status >= 0) return status;
  tallyrunner::ServiceDelegate delegate;
  std::string error;
  auto listener = platform::ipc::Listener::forService(tallyrunner::kRemoteEvaluatorServiceName, &error);
  if (!listener) {
    platform::log::handle(tallyrunner::kLogSubsystem, "RemoteEvaluator").fault("%{public}s", error.c_str());
    return 1;
  }
  listener->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.obrin.tallyrunner.listener"));
  listener->setAcceptHandler([&delegate](const std::shared_ptr<platform::ipc::Connection>& connection) {
    return delegate.shouldAcceptNewConnection(connection);
  });
  listener->resume();
  platform::dispatch::runloop::runForever();
}
