#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/tests/TestService.h"

namespace platform::ipc {
namespace {

using testing::Client;
using testing::Inbox;
using testing::TestService;
using testing::TempRoot;
using testing::clientFor;

UniqueFd pipeWith(const std::string& text) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  EXPECT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
  ::close(fds[1]);
  return UniqueFd(fds[0]);
}

std::string readAll(int fd) {
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  return text;
}

Message everyKind() {
  Message message;
  message.set("int", Value(int64_t(-42)));
  message.set("uint", Value(uint64_t(18446744073709551615ull)));
  message.set("string", Value("héllo"));
  message.set("bool", Value(true));
  message.set("double", Value(2.5));
  message.setData("data", std::string_view("\x00\x01\xff", 3));
  message.set("date", Value::ofDate(788918400.5));
  message.set("array", Value(Array{Value(1), Value("two")}));
  message.set("dict", Value(Dictionary{{"nested", Value(uint64_t(7))}}));
  message.set("null", Value());
  message.setDescriptor("fd", Descriptor(pipeWith("through the socket")));
  return message;
}

void expectEveryKind(const Message& m) {
  EXPECT_EQ(m.int64("int"), -42);
  EXPECT_EQ(m.uint64("uint"), 18446744073709551615ull);
  ASSERT_NE(m.string("string"), nullptr);
  EXPECT_EQ(*m.string("string"), "héllo");
  EXPECT_TRUE(m.boolean("bool"));
  EXPECT_EQ(m.real("double"), 2.5);
  ASSERT_NE(m.data("data"), nullptr);
  EXPECT_EQ(*m.data("data"), (Bytes{0, 1, 0xff}));
  EXPECT_EQ(m.value("date")->dateValue(), 788918400.5);
  EXPECT_EQ(*m.value("array"), Value(Array{Value(1), Value("two")}));
  EXPECT_EQ((*m.value("dict"))["nested"].uint64Value(), 7u);
  ASSERT_NE(m.value("null"), nullptr);
  EXPECT_TRUE(m.value("null")->isNull());
  Descriptor fd = m.descriptor("fd");
  ASSERT_TRUE(fd.valid());
  EXPECT_EQ(readAll(fd.get()), "through the socket");
}

TEST(MessageTest, TypedGettersReadMissingOrMistypedValuesAsEmpty) {
  Message m;
  m.set("text", Value("7"));
  m.set("signed", Value(int64_t(-1)));
  EXPECT_EQ(m.int64("missing"), 0);
  EXPECT_EQ(m.uint64("text"), 0u);   // mistyped
  EXPECT_EQ(m.uint64("signed"), 0u);  // does not fit
  EXPECT_EQ(m.int64("signed"), -1);
  EXPECT_EQ(m.data("missing"), nullptr);
  EXPECT_EQ(m.data("text"), nullptr);
  EXPECT_EQ(m.string("signed"), nullptr);
  EXPECT_FALSE(m.descriptor("text").valid());
  EXPECT_FALSE(m.createReply().has_value());  // not a request that awaits one
}

TEST(ConnectionTest, OneWayMessageCarriesEveryValueType) {
  TempRoot root;
  TestService service("com.test.oneway");
  Client client("com.test.oneway");
  ASSERT_TRUE(client->send(everyKind()));
  ASSERT_TRUE(service.events.waitFor(1));
  Event event = service.events.items()[0];
  ASSERT_TRUE(event.isMessage()) << event.description();
  EXPECT_FALSE(event.message.expectsReply());
  expectEveryKind(event.message);
  EXPECT_TRUE(service.onQueue.load());
}

TEST(ConnectionTest, ReplyComesBackToItsRequestAsyncAndSync) {
  TempRoot root;
  TestService service("com.test.reply");
  service.answer = [](const Message& request, Message& reply) {
    reply.set("echo", Value(request.int64("n")));
    reply.setDescriptor("fd", Descriptor(pipeWith("reply " + std::to_string(request.int64("n")))));
  };
  Client client("com.test.reply");
  Inbox<Event> replies;
  for (int n = 1; n <= 3; ++n) {
    Message request;
    request.set("n", Value(n));
    client->sendWithReply(std::move(request), [&replies](const Event& e) { replies.push(e); });
  }
  ASSERT_TRUE(replies.waitFor(3));
  for (int n = 1; n <= 3; ++n) {
    Event e = replies.items()[size_t(n - 1)];
    ASSERT_TRUE(e.isMessage()) << e.description();
    EXPECT_EQ(e.message.int64("echo"), n);
    EXPECT_EQ(readAll(e.message.descriptor("fd").get()), "reply " + std::to_string(n));
  }
  Message request = everyKind();
  request.set("n", Value(9));
  Event sync = client->sendWithReplySync(std::move(request));
  ASSERT_TRUE(sync.isMessage()) << sync.description();
  EXPECT_EQ(sync.message.int64("echo"), 9);
  ASSERT_TRUE(service.events.waitFor(4));
  expectEveryKind(service.events.items()[3].message);
}

TEST(ConnectionTest, PeerThatGoesAwayGivesInvalidOnTheServersQueue) {
  TempRoot root;
  TestService service("com.test.gone");
  {
    Client client("com.test.gone");
    ASSERT_TRUE(client->send(Message(Dictionary{{"hello", Value(1)}})));
    client->cancel();
  }
  ASSERT_TRUE(service.events.waitFor(2));
  auto events = service.events.items();
  EXPECT_TRUE(events[0].isMessage());  // sent before the client left: still delivered
  EXPECT_TRUE(events[1].isError(ConnectionError::Invalid)) << events[1].description();
  EXPECT_TRUE(service.onQueue.load());
  // Nothing comes after the final event.
  EXPECT_FALSE(service.events.waitFor(3, std::chrono::seconds(0)));
}

TEST(ConnectionTest, MissingServiceIsInvalidAndRepliesFail) {
  TempRoot root;
  Inbox<Event> events;
  Client client("com.test.nobody", &events);
  Event reply = client->sendWithReplySync(Message());
  EXPECT_TRUE(reply.isError(ConnectionError::Invalid));
  ASSERT_TRUE(events.waitFor(1));
  EXPECT_TRUE(events.items()[0].isError(ConnectionError::Invalid));
  EXPECT_FALSE(client->send(Message()));
}

TEST(ConnectionTest, ServiceThatEndsInterruptsItsClientsWhichConnectAgain) {
  TempRoot root;
  Inbox<Event> events;
  std::unique_ptr<Client> client;
  {
    TestService first("com.test.restart");
    first.answer = [](const Message&, Message& reply) { reply.set("from", Value("first")); };
    client = clientFor("com.test.restart", &events);
    EXPECT_EQ(*(*client)->sendWithReplySync(Message()).message.string("from"), "first");
  }
  ASSERT_TRUE(events.waitFor(1));
  EXPECT_TRUE(events.items()[0].isError(ConnectionError::Interrupted))
      << events.items()[0].description();
  TestService second("com.test.restart");
  second.answer = [](const Message&, Message& reply) { reply.set("from", Value("second")); };
  Event reply = (*client)->sendWithReplySync(Message());
  ASSERT_TRUE(reply.isMessage()) << reply.description();
  EXPECT_EQ(*reply.message.string("from"), "second");
}

// Raw bytes on a real socket to the service: each bad stream ends only its
// own connection, and the service goes on serving.
TEST(ConnectionTest, MalformedFramesEndOnlyThatConnection) {
  TempRoot root;
  TestService service("com.test.garbage");
  service.answer = [](const Message&, Message& reply) { reply.set("ok", Value(true)); };
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string oversized("\xff\xff\xff\x7f", 4);
  std::string tooShort("\x03\x00\x00\x00" "abc", 7);
  std::string unknownKind("\x18\x00\x00\x00\x09", 5);
  unknownKind.append(23, '\0');
  std::string truncated("\x40\x00\x00\x00\x01\x00\x00\x00", 8);  // then the peer leaves
  std::string badBody("\x1a\x00\x00\x00\x01\x00\x00\x00", 8);
  badBody.append(16, '\0');
  badBody.append("\x0c\x00", 2);  // reserved value tag
  std::string garbage;
  for (int i = 0; i < 512; ++i) garbage.push_back(char((i * 7919 + 13) & 0xff));
  std::vector<Case> cases = {{"oversized", oversized}, {"too short", tooShort},
                             {"unknown kind", unknownKind}, {"truncated", truncated},
                             {"bad body", badBody}, {"garbage", garbage}};
  size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = Listener::socketPath("com.test.garbage").string();
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::write(fd, c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
    ::shutdown(fd, SHUT_WR);
    ++expected;
    ASSERT_TRUE(service.events.waitFor(expected));
    Event e = service.events.items()[expected - 1];
    EXPECT_TRUE(e.isError(ConnectionError::Invalid)) << e.description();
    ::close(fd);
    Client good("com.test.garbage");
    Event reply = good->sendWithReplySync(Message());
    ASSERT_TRUE(reply.isMessage()) << reply.description();
    EXPECT_TRUE(reply.message.boolean("ok"));
    good->cancel();
    ASSERT_TRUE(service.events.waitFor(expected + 2));  // its message and its end
    expected += 2;
  }
}

TEST(ConnectionTest, OversizedSendIsRefusedAndTheConnectionLives) {
  TempRoot root;
  TestService service("com.test.big");
  service.answer = [](const Message&, Message& reply) { reply.set("ok", Value(true)); };
  Client client("com.test.big");
  client->setMaxFrameSize(4096);
  Message big;
  big.setData("blob", std::string(8192, 'x'));
  EXPECT_FALSE(client->send(big));
  EXPECT_TRUE(client->sendWithReplySync(Message()).message.boolean("ok"));
}

TEST(ConnectionTest, PeerThatStopsReadingIsDropped) {
  TempRoot root;
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  UniqueFd silent(pair[1]);  // never read
  Inbox<Event> events;
  auto connection = Connection::adopt(UniqueFd(pair[0]), "silent");
  connection->setMaxOutgoingBytes(1u << 20);
  connection->setEventHandler([&events](const Event& e) { events.push(e); });
  connection->resume();
  Message chunk;
  chunk.setData("blob", std::string(64 * 1024, 'x'));
  bool sent = true;
  for (int i = 0; i < 200 && sent; ++i) sent = connection->send(chunk);  // never blocks
  EXPECT_FALSE(sent);
  ASSERT_TRUE(events.waitFor(1));
  EXPECT_TRUE(events.items()[0].isError(ConnectionError::Invalid));
  EXPECT_NE(events.items()[0].errorDetail.find("not reading"), std::string::npos);
}

TEST(ConnectionTest, TerminationImminentReachesEveryConnectionOfTheService) {
  TempRoot root;
  TestService service("com.test.imminent");
  service.answer = [](const Message&, Message& reply) { reply.set("ok", Value(true)); };
  Client a("com.test.imminent");
  Client b("com.test.imminent");
  ASSERT_TRUE(a->sendWithReplySync(Message()).isMessage());
  ASSERT_TRUE(b->sendWithReplySync(Message()).isMessage());
  service.listener->deliverTerminationImminent();
  auto imminent = [](const std::vector<Event>& events) {
    return std::count_if(events.begin(), events.end(), [](const Event& e) {
      return e.isError(ConnectionError::TerminationImminent);
    });
  };
  ASSERT_TRUE(service.events.waitUntil([&](const auto& events) { return imminent(events) == 2; }));
  ASSERT_TRUE(service.listenerEvents.waitFor(1));
  EXPECT_TRUE(service.listenerEvents.items()[0].isError(ConnectionError::TerminationImminent));
  // The connections stay usable.
  EXPECT_TRUE(a->sendWithReplySync(Message()).message.boolean("ok"));
}

}  // namespace
}  // namespace platform::ipc

namespace platform::ipc {
namespace {

TEST(ConnectionTest, DroppedClientEndsItsConnectionAndFailsItsPendingReply) {
  testing::TempRoot root;
  testing::TestService service("com.test.dropped");
  // Never answers: the reply stays pending until the client goes.
  testing::Inbox<Event> replies;
  {
    auto client = Connection::toService("com.test.dropped");
    client->setEventHandler([](const Event&) {});
    client->resume();
    client->sendWithReply(Message(), [&replies](const Event& e) { replies.push(e); });
    ASSERT_TRUE(service.events.waitFor(1));
  }
  ASSERT_TRUE(replies.waitFor(1));
  EXPECT_TRUE(replies.items()[0].isError(ConnectionError::Invalid));
  ASSERT_TRUE(service.events.waitFor(2));
  EXPECT_TRUE(service.events.items()[1].isError(ConnectionError::Invalid));
}

TEST(ConnectionTest, RefusedPeerThatIsNeverResumedIsClosed) {
  testing::TempRoot root;
  auto queue = dispatch::Queue::serial("test.refusing");
  auto listener = Listener::forService("com.test.refusing");
  ASSERT_NE(listener, nullptr);
  listener->setTargetQueue(queue);
  listener->setEventHandler([](const Event&) {});  // keeps no connection
  listener->resume();
  testing::Inbox<Event> events;
  testing::Client client("com.test.refusing", &events);
  EXPECT_FALSE(client->sendWithReplySync(Message()).isMessage());
  ASSERT_TRUE(events.waitFor(1));
  EXPECT_TRUE(events.items()[0].isError(ConnectionError::Interrupted));
  listener->cancel();
  queue.sync([] {});
}

}  // namespace
}  // namespace platform::ipc

namespace platform::ipc {
namespace {

TEST(ConnectionTest, EndpointInAMessageLetsThePeerConnectBack) {
  testing::TempRoot root;
  auto queue = dispatch::Queue::serial("test.anonymous");
  auto anonymous = Listener::anonymous();
  anonymous->setTargetQueue(queue);
  anonymous->setAcceptHandler([queue](const std::shared_ptr<Connection>& c) {
    std::weak_ptr<Connection> weak = c;
    c->setTargetQueue(queue);
    c->setEventHandler([weak](const Event& e) {
      auto reply = e.isMessage() ? e.message.createReply() : std::nullopt;
      if (auto connection = weak.lock(); reply && connection) {
        reply->set("via", Value("endpoint"));
        connection->send(std::move(*reply));
      }
    });
    return true;
  });
  anonymous->resume();

  testing::TestService service("com.test.endpoint");
  testing::Inbox<Event> replies;
  service.answer = [&](const Message& request, Message& reply) {
    // The service connects back through the endpoint its client sent.
    auto endpoint = request.endpoint("callback");
    if (!endpoint) return;
    auto back = Connection::toEndpoint(*endpoint);
    back->setEventHandler([](const Event&) {});
    back->resume();
    Event answer = back->sendWithReplySync(Message());
    reply.set("answer", Value(answer.isMessage() ? *answer.message.string("via") : "none"));
    reply.set("peer", Value(int64_t(back->processIdentifier())));
  };
  testing::Client client("com.test.endpoint");
  Message request;
  request.setEndpoint("callback", anonymous->endpoint());
  EXPECT_FALSE(request.descriptor("callback").valid());  // an endpoint, not a plain descriptor
  Event reply = client->sendWithReplySync(std::move(request));
  ASSERT_TRUE(reply.isMessage()) << reply.description();
  EXPECT_EQ(*reply.message.string("answer"), "endpoint");
  EXPECT_EQ(reply.message.int64("peer"), ::getpid());
  anonymous->cancel();
  queue.sync([] {});
}

}  // namespace
}  // namespace platform::ipc
