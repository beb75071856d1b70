// Which thread runs a connection's handlers, and when: handlers run in place
// on an I/O thread, handlers on several queues, a caller that reads its own
// socket, and an owner that ends its connection.

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Semaphore.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Frame.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/tests/TestService.h"

namespace platform::ipc {
namespace {

using testing::Client;
using testing::Inbox;
using testing::TempRoot;
using testing::TestService;

constexpr uint64_t kPatience = 20'000'000'000;  // ns; only a fault exhausts it

// The bytes of a message frame with the dictionary as its body.
std::string frameBytes(Dictionary body, uint64_t replyTo = 0, bool expectsReply = false,
                       uint64_t serial = 0) {
  Frame frame;
  frame.kind = FrameKind::Message;
  frame.replyTo = replyTo;
  frame.serial = serial;
  if (expectsReply) frame.flags = kFrameExpectsReply;
  frame.body = platform::encodeBinary(Value(std::move(body))).bytes;
  std::string bytes;
  EXPECT_TRUE(encodeFrame(frame, kDefaultMaxFrameSize, bytes));
  return bytes;
}

// Reads from a blocking socket until one whole frame has come.
Frame readFrame(int fd) {
  FrameDecoder decoder;
  std::vector<Frame> frames;
  uint8_t buffer[4096];
  while (frames.empty()) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      ADD_FAILURE() << "the connection ended before a whole frame";
      return {};
    }
    EXPECT_TRUE(decoder.feed(buffer, size_t(n), frames));
  }
  return std::move(frames.front());
}

std::pair<UniqueFd, UniqueFd> socketPair() {
  int pair[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  return {UniqueFd(pair[0]), UniqueFd(pair[1])};
}

// An event and the reply to a request arrive in one read: the event's
// handler may run in place on the I/O thread, but the reply, for a queue of
// its own, must not wait behind it (here the handler waits for the reply).
TEST(DeliveryTest, ReplyForItsOwnQueueDoesNotWaitBehindAnEventHandler) {
  TempRoot root;
  auto [mine, peer] = socketPair();
  auto events = dispatch::Queue::serial("test.events");
  auto replies = dispatch::Queue::serial("test.replies");
  dispatch::Semaphore replied;
  Inbox<std::string> order;
  auto connection = Connection::adopt(std::move(mine), "in-place");
  connection->setTargetQueue(events);
  connection->setEventHandler([&](const Event& e) {
    if (!e.isMessage()) return;
    order.push(replied.wait(kPatience) ? "event after the reply" : "event without the reply");
  });
  connection->resume();
  connection->sendWithReply(
      Message(),
      [&](const Event& e) {
        order.push(e.isMessage() ? "reply" : "error " + e.description());
        replied.signal();
      },
      replies);
  Frame request = readFrame(peer.get());
  ASSERT_TRUE(request.expectsReply());
  std::string both = frameBytes({{"event", Value(true)}}) + frameBytes({}, request.serial);
  ASSERT_EQ(::write(peer.get(), both.data(), both.size()), ssize_t(both.size()));
  ASSERT_TRUE(order.waitFor(2, std::chrono::seconds(60)));
  EXPECT_EQ(order.items(), (std::vector<std::string>{"reply", "event after the reply"}));
  connection->cancelAndWait();
}

// Termination imminent reaches every connection of a service from the I/O
// thread that reads the platform's request; each connection's handler runs
// on its own queue, and all of them run at the same time (each one here
// waits for all the others).
TEST(DeliveryTest, TerminationHandlersOnSeveralQueuesRunTogether) {
  TempRoot root;
  constexpr int kConnections = 4;
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  Inbox<bool> together;
  Inbox<std::shared_ptr<Connection>> accepted;
  auto listenerQueue = dispatch::Queue::serial("test.listener");
  auto listener = Listener::forService("com.test.together");
  ASSERT_NE(listener, nullptr);
  listener->setTargetQueue(listenerQueue);
  listener->setEventHandler([&](const Event& event) {
    if (!event.isConnection()) return;
    auto connection = event.connection;
    connection->setTargetQueue(dispatch::Queue::serial("test.peer"));
    connection->setEventHandler([&](const Event& e) {
      if (!e.isError(ConnectionError::TerminationImminent)) return;
      std::unique_lock lock(mutex);
      ++arrived;
      changed.notify_all();
      together.push(changed.wait_for(lock, std::chrono::nanoseconds(kPatience),
                                     [&] { return arrived == kConnections; }));
    });
    connection->resume();
    accepted.push(connection);
  });
  listener->resume();
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < kConnections; ++i) clients.push_back(testing::clientFor("com.test.together"));
  for (auto& client : clients) (*client)->send(Message());  // connects
  ASSERT_TRUE(accepted.waitFor(kConnections));

  std::string error;
  ASSERT_TRUE(requestTerminationImminent("com.test.together", &error)) << error;
  ASSERT_TRUE(together.waitFor(kConnections, std::chrono::seconds(60)));
  EXPECT_EQ(together.items(), std::vector<bool>(kConnections, true));

  listener->cancel();
  listenerQueue.sync([] {});
  for (auto& connection : accepted.items()) connection->cancelAndWait();
}

// A caller waiting in sendWithReplySync reads the connection's socket itself
// while messages flood in; a cancel from another thread closes the socket,
// and descriptors made right after get its number. None of them may lose
// its bytes to the waiter.
TEST(DeliveryTest, CancelWhileACallerWaitsLeavesReusedDescriptorsAlone) {
  TempRoot root;
  const std::string flood = [] {
    std::string frames;
    for (int i = 0; i < 64; ++i) frames += frameBytes({{"n", Value(i)}});
    return frames;
  }();
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    auto [mine, peer] = socketPair();
    auto queue = dispatch::Queue::serial("test.flooded");
    Inbox<int> received;
    auto connection = Connection::adopt(std::move(mine), "flooded");
    connection->setTargetQueue(queue);
    connection->setEventHandler([&received](const Event& e) {
      if (e.isMessage()) received.push(1);
    });
    connection->resume();
    std::atomic<bool> stop{false};
    std::thread writer([&, fd = peer.get()] {
      while (!stop.load() && ::send(fd, flood.data(), flood.size(), MSG_NOSIGNAL) > 0) {
      }
    });
    Event answer;
    std::thread waiter([&] { answer = connection->sendWithReplySync(Message()); });
    ASSERT_TRUE(received.waitFor(size_t(64 * (round % 4 + 1)), std::chrono::seconds(60)));
    connection->cancel();
    std::vector<std::pair<UniqueFd, UniqueFd>> pairs;
    for (int i = 0; i < 32; ++i) {
      pairs.push_back(socketPair());
      ASSERT_EQ(::write(pairs.back().second.get(), "x", 1), 1);
    }
    waiter.join();
    EXPECT_TRUE(answer.isError(ConnectionError::Invalid)) << answer.description();
    size_t lost = 0;
    for (auto& [reader, writerEnd] : pairs) {
      char byte = 0;
      if (::recv(reader.get(), &byte, 1, MSG_DONTWAIT) != 1 || byte != 'x') ++lost;
    }
    EXPECT_EQ(lost, 0u) << "bytes of descriptors made after the cancel were read by the waiter";
    stop = true;
    writer.join();  // the cancel closed the other end: its send fails
    peer.reset();
    connection->cancelAndWait();
    if (HasFailure()) break;
  }
}

// cancelAndWait from another thread returns only once the handler running
// now and the final event have run; on the connection's queue it drops the
// final event, so nothing runs after the task that called it.
TEST(DeliveryTest, CancelAndWaitReturnsOnceNoHandlerRunsAnyMore) {
  TempRoot root;
  auto [mine, peer] = socketPair();
  auto queue = dispatch::Queue::serial("test.owner");
  dispatch::Semaphore entered, release;
  std::atomic<bool> finalRan{false};
  std::atomic<bool> handlerDone{false};
  auto connection = Connection::adopt(std::move(mine), "owned");
  connection->setTargetQueue(queue);
  connection->setEventHandler([&](const Event& e) {
    if (e.isMessage()) {
      entered.signal();
      EXPECT_TRUE(release.wait(kPatience));
      handlerDone = true;
    }
    if (e.isError(ConnectionError::Invalid)) finalRan = true;
  });
  connection->resume();
  std::string message = frameBytes({{"hello", Value(true)}});
  ASSERT_EQ(::write(peer.get(), message.data(), message.size()), ssize_t(message.size()));
  ASSERT_TRUE(entered.wait(kPatience));
  std::atomic<bool> sawEnd{false};
  std::thread owner([&] {
    connection->cancelAndWait();
    sawEnd = handlerDone.load() && finalRan.load();
  });
  release.signal();
  owner.join();
  EXPECT_TRUE(sawEnd.load());

  // On its own queue: the final event is dropped, not run afterwards.
  auto [mine2, peer2] = socketPair();
  std::atomic<int> after{0};
  auto second = Connection::adopt(std::move(mine2), "owned-here");
  second->setTargetQueue(queue);
  second->setEventHandler([&](const Event&) { ++after; });
  second->resume();
  queue.sync([&] { second->cancelAndWait(); });
  queue.sync([] {});
  EXPECT_EQ(after.load(), 0);
}

// A message that awaits a reply, whose connection ended before its turn,
// reaches no handler; one-way messages before and after it still do, in
// order, before the final event.
TEST(DeliveryTest, MessageAwaitingAReplyIsDroppedWhenItsConnectionEndedFirst) {
  TempRoot root;
  TestService service("com.test.ended");
  std::atomic<int> answered{0};
  service.answer = [&answered](const Message&, Message&) { ++answered; };
  auto client = testing::clientFor("com.test.ended");
  ASSERT_TRUE((*client)->sendWithReplySync(Message()).isMessage());
  ASSERT_TRUE(service.connections.waitFor(1));
  auto served = service.connections.items()[0];
  const size_t before = service.events.size();
  answered = 0;

  dispatch::Semaphore gate;
  service.queue.async([&gate] { EXPECT_TRUE(gate.wait(kPatience)); });
  auto named = [](const char* name) {
    Message message;
    message.set("name", Value(name));
    return message;
  };
  (*client)->send(named("first"));
  (*client)->sendWithReply(named("awaits a reply"), [](const Event&) {});
  (*client)->send(named("last"));
  client.reset();
  for (int i = 0; i < 20'000 && !served->isInvalid(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(served->isInvalid());
  gate.signal();

  ASSERT_TRUE(service.events.waitUntil([&](const std::vector<Event>& events) {
    return events.size() > before && events.back().isError(ConnectionError::Invalid);
  }));
  std::vector<std::string> seen;
  auto events = service.events.items();
  for (size_t i = before; i < events.size(); ++i)
    seen.push_back(events[i].isMessage() ? *events[i].message.string("name") : "end");
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "last", "end"}));
  EXPECT_EQ(answered.load(), 0);
}

}  // namespace
}  // namespace platform::ipc
