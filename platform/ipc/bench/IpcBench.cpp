// The layer's costs against a bare Unix-socket ping-pong in the same run:
// a request/reply round trip should stay within 3 times the bare one.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"

using namespace platform;
using namespace platform::ipc;

namespace {

constexpr size_t kPayload = 64;

void BM_BareSocketRoundTrip(benchmark::State& state) {
  int pair[2];
  ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
  std::thread echo([fd = pair[1]] {
    char buffer[kPayload];
    for (;;) {
      size_t got = 0;
      while (got < kPayload) {
        ssize_t n = ::read(fd, buffer + got, kPayload - got);
        if (n <= 0) return;
        got += size_t(n);
      }
      if (::write(fd, buffer, kPayload) != ssize_t(kPayload)) return;
    }
  });
  char buffer[kPayload] = {};
  for (auto _ : state) {
    if (::write(pair[0], buffer, kPayload) != ssize_t(kPayload)) break;
    size_t got = 0;
    while (got < kPayload) {
      ssize_t n = ::read(pair[0], buffer + got, kPayload - got);
      if (n <= 0) break;
      got += size_t(n);
    }
  }
  ::shutdown(pair[0], SHUT_RDWR);
  echo.join();
  ::close(pair[0]);
  ::close(pair[1]);
}
BENCHMARK(BM_BareSocketRoundTrip)->UseRealTime();

// An echo service in this process, in a temporary system root.
struct Service {
  Service() : queue(dispatch::Queue::serial("bench.service")) {
    char pattern[] = "/tmp/zl-bench-XXXXXX";
    root = ::mkdtemp(pattern);
    ::setenv("LUMARO_ROOT", root.c_str(), 1);
    listener = Listener::forService("com.bench.echo");
    listener->setTargetQueue(queue);
    listener->setEventHandler([this](const Event& event) {
      if (!event.isConnection()) return;
      auto connection = event.connection;
      std::weak_ptr<Connection> weak = connection;
      connection->setTargetQueue(queue);
      connection->setEventHandler([this, weak](const Event& e) {
        if (!e.isMessage()) return;
        if (auto reply = e.message.createReply()) {
          if (auto c = weak.lock()) c->send(std::move(*reply));
        } else {
          std::lock_guard lock(mutex);
          ++received;
          changed.notify_all();
        }
      });
      connection->resume();
    });
    listener->resume();
  }
  ~Service() {
    listener->cancel();
    queue.sync([] {});
    std::filesystem::remove_all(root);
  }
  void waitFor(uint64_t count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return received >= count; });
  }
  dispatch::Queue queue;
  std::string root;
  std::shared_ptr<Listener> listener;
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t received = 0;
};

std::shared_ptr<Connection> client() {
  auto connection = Connection::toService("com.bench.echo");
  connection->setEventHandler([](const Event&) {});
  connection->resume();
  return connection;
}

Message payload() {
  Message message;
  message.setData("bytes", std::string(kPayload, 'x'));
  return message;
}

void BM_ZyphlinkRoundTrip(benchmark::State& state) {
  Service service;
  auto connection = client();
  for (auto _ : state) {
    Event reply = connection->sendWithReplySync(payload());
    if (!reply.isMessage()) state.SkipWithError("no reply");
  }
  connection->cancel();
}
BENCHMARK(BM_ZyphlinkRoundTrip)->UseRealTime();

void BM_ZyphlinkOneWay(benchmark::State& state) {
  Service service;
  auto connection = client();
  uint64_t sent = 0;
  for (auto _ : state) {
    connection->send(payload());
    ++sent;
  }
  service.waitFor(sent);  // every message arrived and was handled
  connection->cancel();
}
BENCHMARK(BM_ZyphlinkOneWay)->UseRealTime();

void BM_ZyphlinkProxyRoundTrip(benchmark::State& state) {
  Service service;
  Interface echo("Echo");
  echo.method("echo:reply:", {types::kData}, {types::kData});
  auto object = std::make_shared<ExportedObject>();
  object->implement("echo:reply:", [](const Call& call) { call.reply({call[0]}); });
  service.listener->setEventHandler([&](const Event& event) {
    if (!event.isConnection()) return;
    event.connection->setTargetQueue(service.queue);
    event.connection->setExportedInterface(echo);
    event.connection->setExportedObject(object);
    event.connection->resume();
  });
  auto connection = Connection::toService("com.bench.echo");
  connection->setRemoteInterface(echo);
  connection->resume();
  auto proxy = connection->synchronousRemoteObjectProxy();
  Value bytes = Value::ofData(std::string(kPayload, 'x'));
  for (auto _ : state) proxy.call("echo:reply:", {bytes}, [](const Arguments&) {});
  connection->cancel();
}
BENCHMARK(BM_ZyphlinkProxyRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
