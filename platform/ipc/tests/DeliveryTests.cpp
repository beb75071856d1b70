// Which thread runs a connection's handlers, and when: handlers run in place
// on an I/O thread, handlers on several queues, a caller that reads its own
// socket, and an owner that ends its connection.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Semaphore.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/EventLoop.h"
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

// Reads from a blocking socket until n whole frames have come.
std::vector<Frame> readFrames(int fd, size_t n) {
  FrameDecoder decoder;
  std::vector<Frame> frames;
  uint8_t buffer[4096];
  while (frames.size() < n) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      ADD_FAILURE() << "the connection ended before " << n << " whole frames";
      return frames;
    }
    EXPECT_TRUE(decoder.feed(buffer, size_t(got), frames));
  }
  return frames;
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
// its bytes to the waiter. The waiter's every read is held up between its
// choice of socket and the read itself, so a cancel falls into that window.
TEST(DeliveryTest, CancelWhileACallerWaitsLeavesReusedDescriptorsAlone) {
  TempRoot root;
  testing::gReceiveDelayMicroseconds = 2000;
  struct Reset {
    ~Reset() { testing::gReceiveDelayMicroseconds = 0; }
  } reset;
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


// ---- One ordered sequence of deliveries ---------------------------------

// The start of every delivery, as the handlers saw it.
using Order = Inbox<std::string>;

// A reply decoded in the same read as the failure that ends the connection
// (a malformed frame behind it, or the peer's close right after a reply
// that ends on the reader's 64 KiB boundary) runs before the error of the
// other waiting request and before the final event, whichever queue it is
// for.
TEST(DeliveryTest, ReplyDecodedBeforeAFailureRunsBeforeTheFinalEvent) {
  TempRoot root;
  struct Case {
    const char* name;
    bool ownReplyQueue;
    bool closeOnBoundary;
  };
  const Case cases[] = {{"own reply queue, malformed frame", true, false},
                        {"target queue as reply queue, malformed frame", false, false},
                        {"own reply queue, close after 64 KiB", true, true},
                        {"target queue as reply queue, close after 64 KiB", false, true}};
  for (const Case& c : cases) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      auto [mine, peer] = socketPair();
      auto target = dispatch::Queue::serial("test.order.target");
      auto replies = c.ownReplyQueue ? dispatch::Queue::serial("test.order.replies") : target;
      Order order;
      auto connection = Connection::adopt(std::move(mine), "ordered");
      connection->setTargetQueue(target);
      connection->setEventHandler([&order](const Event& e) {
        if (e.isError(ConnectionError::Invalid)) order.push("end");
      });
      connection->resume();
      for (int request = 1; request <= 2; ++request) {
        connection->sendWithReply(
            Message(),
            [&order, request](const Event& e) {
              order.push((e.isMessage() ? "reply " : "error ") + std::to_string(request));
            },
            replies);
      }
      auto requests = readFrames(peer.get(), 2);
      ASSERT_EQ(requests.size(), 2u);
      const Frame& first = requests[0];
      std::string bytes;
      if (!c.closeOnBoundary) {
        bytes = frameBytes({}, first.serial) + std::string(16, '\xff');
      } else {
        // A reply of exactly one read buffer: the reader reads again at once
        // and finds the end.
        size_t pad = 64 * 1024 - frameBytes({{"pad", Value(std::string())}}, first.serial).size();
        for (;;) {
          bytes = frameBytes({{"pad", Value(std::string(pad, 'p'))}}, first.serial);
          if (bytes.size() <= 64u * 1024) break;
          pad -= bytes.size() - 64u * 1024;  // the length's own encoding grew
        }
        while (bytes.size() < 64u * 1024)
          bytes = frameBytes({{"pad", Value(std::string(++pad, 'p'))}}, first.serial);
        EXPECT_EQ(bytes.size(), 64u * 1024);
      }
      ASSERT_EQ(::send(peer.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
      if (c.closeOnBoundary) peer.reset();
      ASSERT_TRUE(order.waitFor(3, std::chrono::seconds(60)));
      EXPECT_EQ(order.items(), (std::vector<std::string>{"reply 1", "error 2", "end"}));
      connection->cancelAndWait();
      if (HasFailure()) return;
    }
  }
}

// The window between the I/O thread arming a socket's watch again and
// starting what the read produced: the hook writes the peer's next frame
// there, so the other I/O thread reads it, and sleeps on every other call,
// so that thread gets ahead.
struct Interleave {
  std::atomic<int> fd{-1};
  std::atomic<size_t> next{0};
  std::vector<std::string> frames;
  std::atomic<int> calls{0};
  std::atomic<int> inHook{0};  // hook calls under way, which may read `frames`
};
Interleave gInterleave;

void writeNextFrame() {
  gInterleave.inHook.fetch_add(1);
  struct Leave {
    ~Leave() { gInterleave.inHook.fetch_sub(1); }
  } leave;
  int fd = gInterleave.fd.load();  // after inHook: a test that saw no call under way sees -1 here
  if (fd < 0) return;
  size_t index = gInterleave.next.fetch_add(1);
  if (index >= gInterleave.frames.size()) return;
  const std::string& frame = gInterleave.frames[index];
  EXPECT_EQ(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
  if (gInterleave.calls.fetch_add(1) % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
}

// Replies and events between them start in the order their frames arrived,
// though both I/O threads read them and the thread that read an earlier one
// is held up before starting it: on one queue (the target queue as reply
// queue) they run in that order; with a reply queue of its own, the replies
// run in order there and the events in order on the target queue.
TEST(DeliveryTest, RepliesAndEventsStartInTheOrderTheirFramesArrived) {
  TempRoot root;
  constexpr int kReplies = 8;
  for (bool ownReplyQueue : {false, true}) {
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(std::string(ownReplyQueue ? "own reply queue" : "target queue") + ", round " +
                   std::to_string(round));
      auto [mine, peer] = socketPair();
      auto target = dispatch::Queue::serial("test.interleave.target");
      auto replies = ownReplyQueue ? dispatch::Queue::serial("test.interleave.replies") : target;
      Order order;
      auto connection = Connection::adopt(std::move(mine), "interleaved");
      connection->setTargetQueue(target);
      connection->setEventHandler([&order](const Event& e) {
        if (e.isMessage()) order.push("event " + std::to_string(e.message.int64("n")));
      });
      connection->resume();
      // A first event runs in place, so both I/O threads are there.
      std::string warm = frameBytes({{"n", Value(int64_t(-1))}});
      ASSERT_EQ(::write(peer.get(), warm.data(), warm.size()), ssize_t(warm.size()));
      ASSERT_TRUE(order.waitFor(1, std::chrono::seconds(60)));
      for (int i = 0; i < kReplies; ++i) {
        connection->sendWithReply(
            Message(), [&order, i](const Event& e) {
              order.push((e.isMessage() ? "reply " : "error ") + std::to_string(i));
            },
            replies);
      }
      std::vector<uint64_t> serials;
      for (const Frame& request : readFrames(peer.get(), kReplies)) serials.push_back(request.serial);
      ASSERT_EQ(serials.size(), size_t(kReplies));
      std::vector<std::string> expected{"event -1"};
      gInterleave.frames.clear();
      for (int i = 0; i < kReplies; ++i) {
        gInterleave.frames.push_back(frameBytes({}, serials[size_t(i)]));
        expected.push_back("reply " + std::to_string(i));
        gInterleave.frames.push_back(frameBytes({{"n", Value(int64_t(i))}}));
        expected.push_back("event " + std::to_string(i));
      }
      gInterleave.next = 1;
      gInterleave.calls = 0;
      gInterleave.fd = peer.get();
      detail::testHooks().afterRearm = writeNextFrame;
      const std::string& head = gInterleave.frames.front();
      ASSERT_EQ(::send(peer.get(), head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
      bool all = order.waitFor(expected.size(), std::chrono::seconds(60));
      detail::testHooks().afterRearm = nullptr;
      gInterleave.fd = -1;
      while (gInterleave.inHook.load() != 0) std::this_thread::yield();
      connection->cancelAndWait();
      ASSERT_TRUE(all);
      auto seen = order.items();
      if (ownReplyQueue) {
        // Each queue's own deliveries, in order.
        auto only = [](std::vector<std::string> items, const std::string& prefix) {
          std::erase_if(items, [&](const std::string& item) { return !item.starts_with(prefix); });
          return items;
        };
        EXPECT_EQ(only(seen, "reply"), only(expected, "reply"));
        EXPECT_EQ(only(seen, "event"), only(expected, "event"));
      } else {
        EXPECT_EQ(seen, expected);
      }
      if (HasFailure()) return;
    }
  }
}

// "Got the answer, end the connection": cancelAndWait from a reply handler
// returns, on a reply queue of its own as on the target queue, and nothing
// of the connection runs after it.
TEST(DeliveryTest, CancelAndWaitFromAReplyHandlerReturns) {
  TempRoot root;
  for (bool ownReplyQueue : {true, false}) {
    SCOPED_TRACE(ownReplyQueue ? "own reply queue" : "target queue");
    auto [mine, peer] = socketPair();
    auto target = dispatch::Queue::serial("test.ended.target");
    auto replies = ownReplyQueue ? dispatch::Queue::serial("test.ended.replies") : target;
    std::atomic<int> after{0};
    std::atomic<bool> ending{false};
    dispatch::Semaphore ended;
    auto connection = Connection::adopt(std::move(mine), "ended-from-reply");
    connection->setTargetQueue(target);
    connection->setEventHandler([&](const Event&) {
      if (ending) ++after;
    });
    connection->resume();
    connection->sendWithReply(
        Message(),
        [&, weak = std::weak_ptr<Connection>(connection)](const Event& e) {
          EXPECT_TRUE(e.isMessage());
          ending = true;
          if (auto self = weak.lock()) self->cancelAndWait();
          ended.signal();
        },
        replies);
    Frame request = readFrame(peer.get());
    std::string reply = frameBytes({}, request.serial);
    ASSERT_EQ(::write(peer.get(), reply.data(), reply.size()), ssize_t(reply.size()));
    ASSERT_TRUE(ended.wait(kPatience)) << "cancelAndWait in the reply handler did not return";
    target.sync([] {});
    replies.sync([] {});
    EXPECT_EQ(after.load(), 0);
  }
}

// An owner waiting in cancelAndWait off the target queue, while a second
// cancelAndWait drops the final event it waits for: from a plain task on the
// target queue, or from a thread that suspended the connection. The first
// returns too.
dispatch::Semaphore* gWaiting = nullptr;
void signalWaiting() {
  if (gWaiting) gWaiting->signal();
}

TEST(DeliveryTest, SecondCancelAndWaitReleasesTheFirst) {
  TempRoot root;
  for (bool fromTargetQueue : {true, false}) {
    SCOPED_TRACE(fromTargetQueue ? "second call on the target queue" : "second call suspended");
    auto [mine, peer] = socketPair();
    auto target = dispatch::Queue::serial("test.twice");
    dispatch::Semaphore waiting, gate, firstDone;
    auto connection = Connection::adopt(std::move(mine), "ended-twice");
    connection->setTargetQueue(target);
    connection->setEventHandler([](const Event&) {});
    connection->resume();
    // The target queue is busy with a task of the owner's until the end.
    target.async([&] {
      if (fromTargetQueue) {
        EXPECT_TRUE(waiting.wait(kPatience));
        connection->cancelAndWait();
      }
      EXPECT_TRUE(gate.wait(kPatience));
    });
    gWaiting = &waiting;
    detail::testHooks().beforeEndWait = signalWaiting;
    std::thread first([&] {
      connection->cancelAndWait();
      firstDone.signal();
    });
    std::thread second;
    if (!fromTargetQueue) {
      second = std::thread([&] {
        EXPECT_TRUE(waiting.wait(kPatience));
        connection->suspend();
        connection->cancelAndWait();
      });
    }
    bool returned = firstDone.wait(kPatience);
    EXPECT_TRUE(returned) << "the first cancelAndWait still waits";
    detail::testHooks().beforeEndWait = nullptr;
    gate.signal();
    if (second.joinable()) second.join();
    if (!returned) {
      first.detach();
      return;
    }
    first.join();
    target.sync([] {});
  }
}

// "On the target queue" is judged by every queue the thread runs, not only
// the innermost: inside a task of another queue run in place (runIfIdle)
// within the target queue's task, cancelAndWait returns at once, and a
// sendWithReplySync there serves the target queue's deliveries.
TEST(DeliveryTest, NestedRunIfIdleCountsAsTheOuterQueue) {
  TempRoot root;
  auto outer = dispatch::Queue::serial("test.nested.outer");
  auto inner = dispatch::Queue::serial("test.nested.inner");
  {
    auto [mine, peer] = socketPair();
    auto connection = Connection::adopt(std::move(mine), "nested-end");
    connection->setTargetQueue(outer);
    connection->setEventHandler([](const Event&) {});
    connection->resume();
    dispatch::Semaphore done;
    outer.async([&] {
      EXPECT_TRUE(inner.runIfIdle([&] { connection->cancelAndWait(); }));
      done.signal();
    });
    ASSERT_TRUE(done.wait(kPatience)) << "cancelAndWait inside a nested runIfIdle did not return";
  }
  {
    // The service side answers on the outer queue, which the caller holds.
    auto [mine, theirs] = socketPair();
    auto server = Connection::adopt(std::move(theirs), "nested-server");
    server->setTargetQueue(outer);
    server->setEventHandler([&server](const Event& e) {
      if (!e.isMessage()) return;
      auto reply = e.message.createReply();
      if (reply) server->send(std::move(*reply));
    });
    server->resume();
    auto client = Connection::adopt(std::move(mine), "nested-client");
    client->setTargetQueue(dispatch::Queue::serial("test.nested.client"));
    client->setEventHandler([](const Event&) {});
    client->resume();
    dispatch::Semaphore done;
    std::atomic<bool> answered{false};
    outer.async([&] {
      EXPECT_TRUE(inner.runIfIdle([&] { answered = client->sendWithReplySync(Message()).isMessage(); }));
      done.signal();
    });
    ASSERT_TRUE(done.wait(kPatience)) << "the waiter did not serve the outer queue's delivery";
    EXPECT_TRUE(answered.load());
    client->cancelAndWait();
    server->cancelAndWait();
  }
}

// A service connection that lost its service in the middle of a frame
// connects again at the next send and decodes the new socket's frames from
// their first byte: nothing of the half frame is left in its decoder.
TEST(DeliveryTest, ReconnectStartsDecodingAfresh) {
  TempRoot root;
  const std::string name = "com.test.reconnect";
  std::filesystem::path path = Listener::socketPath(name);
  std::filesystem::create_directories(path.parent_path());
  UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);
  ASSERT_EQ(::bind(listening.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening.get(), 4), 0);

  std::thread service([&] {
    // First peer: half a reply, then gone.
    UniqueFd first(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
    Frame request = readFrame(first.get());
    std::string reply = frameBytes({{"answer", Value("first")}}, request.serial);
    ASSERT_EQ(::write(first.get(), reply.data(), reply.size() / 2), ssize_t(reply.size() / 2));
    first.reset();
    // Second peer: a whole reply.
    UniqueFd second(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
    request = readFrame(second.get());
    reply = frameBytes({{"answer", Value("second")}}, request.serial);
    ASSERT_EQ(::write(second.get(), reply.data(), reply.size()), ssize_t(reply.size()));
    char byte;
    ::read(second.get(), &byte, 1);  // until the client closes
  });
  auto connection = Connection::toService(name);
  Inbox<Event> events;
  connection->setEventHandler([&events](const Event& e) { events.push(e); });
  connection->resume();
  Event lost = connection->sendWithReplySync(Message());
  EXPECT_TRUE(lost.isError(ConnectionError::Interrupted)) << lost.description();
  Event answer = connection->sendWithReplySync(Message());
  ASSERT_TRUE(answer.isMessage()) << answer.description();
  ASSERT_NE(answer.message.string("answer"), nullptr);
  EXPECT_EQ(*answer.message.string("answer"), "second");
  connection->cancelAndWait();
  service.join();
}

// Messages of a peer that has gone, still queued when its end was read: by
// default one-way ones reach the handler before the final event; with
// setDropsQueuedMessagesOnEnd none does.
TEST(DeliveryTest, QueuedMessagesOfAnEndedConnectionAreDroppedWhenAsked) {
  TempRoot root;
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "delivered");
    auto [mine, peer] = socketPair();
    auto target = dispatch::Queue::serial("test.departed");
    Order seen;
    auto connection = Connection::adopt(std::move(mine), "departed");
    connection->setTargetQueue(target);
    connection->setDropsQueuedMessagesOnEnd(drop);
    connection->setEventHandler([&seen](const Event& e) {
      if (e.isMessage()) seen.push(*e.message.string("name"));
      if (e.isError(ConnectionError::Invalid)) seen.push("end");
    });
    connection->resume();
    dispatch::Semaphore gate;
    target.async([&gate] { EXPECT_TRUE(gate.wait(kPatience)); });
    std::string bytes = frameBytes({{"name", Value("first")}}) +
                        frameBytes({{"name", Value("awaits a reply")}}, 0, true, 7) +
                        frameBytes({{"name", Value("last")}});
    ASSERT_EQ(::write(peer.get(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
    peer.reset();
    for (int i = 0; i < 60'000 && !connection->isInvalid(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(connection->isInvalid());
    gate.signal();
    ASSERT_TRUE(seen.waitUntil([](const std::vector<std::string>& items) {
      return !items.empty() && items.back() == "end";
    }, std::chrono::seconds(60)));
    EXPECT_EQ(seen.items(), drop ? std::vector<std::string>{"end"}
                                 : (std::vector<std::string>{"first", "last", "end"}));
    connection->cancelAndWait();
  }
}

}  // namespace
}  // namespace platform::ipc
