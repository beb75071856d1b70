// zyphlink-echo: a small service for tests and the demo. It serves SERVICE
// (adopting the service manager's socket when started with LISTEN_FDS) and
// answers every message that expects a reply with a copy of it plus
// "activated" (whether the socket was handed over), "pid", and, for the key
// "entitlement", the value of that entitlement of the sender ("value",
// absent when the sender does not hold it) with its "signingIdentifier".
// It prints "ready" once it listens and "termination-imminent" when told.
// Like the daemons, started without LUMARO_ROOT (and without a socket handed
// over) on a machine without the IPC runtime folder it says so and makes
// nothing. Exit status 1 when it cannot serve SERVICE, 64 on bad arguments
// (--help prints the usage).

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/SecurityTask.h"
#include "platform/system/DaemonUsage.h"
#include "platform/system/Usage.h"

using namespace platform;
using namespace platform::ipc;

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: zyphlink-echo SERVICE\n"
      "Serves SERVICE in the IPC runtime folder under LUMARO_ROOT (unset: /) and echoes every message.\n";
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc < 2) return platform::system::usageError(kUsage, "zyphlink-echo", "no SERVICE given");
  if (argv[1][0] == '-') {
    const std::string why = std::string("unknown option ") + argv[1];
    return platform::system::usageError(kUsage, "zyphlink-echo", why.c_str());
  }
  if (argc > 2) return platform::system::usageError(kUsage, "zyphlink-echo", "too many arguments");
  if (!platform::system::daemonRootUsable("zyphlink-echo", Listener::runtimeDirectory())) return 1;
  std::string error;
  auto listener = Listener::forService(argv[1], &error);
  if (!listener) {
    std::cerr << "zyphlink-echo: " << error << "\n";
    return 1;
  }
  auto queue = dispatch::Queue::serial("zyphlink-echo");
  bool activated = listener->socketActivated();
  listener->setTargetQueue(queue);
  listener->setEventHandler([&](const Event& event) {
    if (event.isError(ConnectionError::TerminationImminent)) {
      std::cout << "termination-imminent" << std::endl;
      return;
    }
    if (!event.isConnection()) return;
    auto connection = event.connection;
    std::weak_ptr<Connection> weak = connection;
    connection->setTargetQueue(queue);
    connection->setEventHandler([weak, activated](const Event& e) {
      auto c = weak.lock();
      if (!c || !e.isMessage()) return;
      auto reply = e.message.createReply();
      if (!reply) return;
      for (const auto& [key, value] : e.message.dictionary()) {
        if (auto fd = e.message.descriptor(key); fd.valid())
          reply->setDescriptor(key, fd);
        else
          reply->set(key, value);
      }
      reply->set("activated", Value(activated));
      reply->set("pid", Value(int64_t(::getpid())));
      if (const std::string* name = e.message.string("entitlement")) {
        if (auto peer = c->peerIdentity()) {
          auto task = SecurityTask::create(*peer);
          if (auto value = task->copyValueForEntitlement(*name)) reply->set("value", *value);
          reply->set("signingIdentifier", Value(task->signingIdentifier()));
        }
      }
      c->send(std::move(*reply));
    });
    connection->resume();
  });
  listener->resume();
  std::cout << "ready" << std::endl;
  dispatch::runloop::runForever();
  return 0;
}
