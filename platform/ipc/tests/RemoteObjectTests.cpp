// Remote objects over real sockets: interfaces, refusals, synchronous calls
// that are called back into, errors when the peer dies, endpoints.

#include <fcntl.h>
#include <unistd.h>

#include "platform/dispatch/Semaphore.h"
#include "platform/log/Log.h"
#include "platform/ipc/testing/AdversarialClient.h"
#include "platform/ipc/tests/TestService.h"

namespace platform::ipc {
namespace {

using testing::Inbox;
using testing::TempRoot;

// Each method is declared with the types its arguments may have and then those of its reply; types
// joined with | are alternatives for one slot.
Interface calculatorInterface() {
  Interface calculator("Calculator");
  calculator.method("add:to:reply:", {types::kInt, types::kInt}, {types::kInt, types::kError});
  calculator.method("describe:reply:", {types::kDictionary | types::kString | types::kNumber},
                    {types::kString});
  calculator.method("readFile:reply:", {types::kDescriptor}, {types::kString});
  // With no reply list this is a one-way call. The empty list of stall: is different: its caller
  // expects a reply, only one without values.
  calculator.method("forget:", {types::kString});
  calculator.method("stall:", {types::kString}, {});
  calculator.method("callBack:reply:", {types::kInt}, {types::kInt});
  calculator.method("listenerEndpoint:", {}, {types::kEndpoint});
  // An argument may be null only where kNull is listed. The kInt argument of callBack:reply:, for
  // instance, refuses it.
  calculator.method("greet:reply:", {types::kString | types::kNull}, {types::kString});
  calculator.method("twice:reply:", {types::kString}, {types::kString, types::kString});
  return calculator;
}

Interface clientInterface() {
  Interface client("CalculatorClient");
  client.method("double:reply:", {types::kInt}, {types::kInt});
  return client;
}

// A service exporting the calculator on every connection, with the client
// interface as the remote one (it calls back).
struct CalculatorService {
  // All connections and both listeners use this one serial queue, so the methods never run at the
  // same time as each other through it. The handlers hold a plain this, which the destructor has
  // to allow for.
  CalculatorService() : queue(dispatch::Queue::serial("test.calculator")) {
    object = std::make_shared<ExportedObject>();
    object->implement("add:to:reply:", [this](const Call& call) {
      // Lets the refusal test prove that no refused addition got as far as the object.
      ++additions;
      // The empty second value is the error slot of a successful addition and arrives as null.
      call.reply({Value(call[0].value().int64Value() + call[1].value().int64Value()), {}});
    });
    object->implement("twice:reply:", [](const Call& call) { call.reply({call[0], call[0]}); });
    object->implement("greet:reply:", [](const Call& call) {
      call.reply({Value("hello, " + (call[0].isNull() ? std::string("nobody") : call[0].value().stringValue()))});
    });
    object->implement("describe:reply:", [](const Call& call) {
      call.reply({Value(kindName(call[0].value().kind()))});
    });
    object->implement("readFile:reply:", [](const Call& call) {
      char buffer[64] = {};
      // A single read of at most 63 bytes, enough for the short text the test sends. A result of
      // -1 must not reach the size_t conversion, where it would become a huge length, so errors
      // and end of file both give an empty string.
      ssize_t n = ::read(call[0].descriptor().get(), buffer, sizeof buffer - 1);
      call.reply({Value(std::string(buffer, n > 0 ? size_t(n) : 0))});
    });
    object->implement("forget:", [this](const Call& call) {
      forgotten.push(call[0].value().stringValue());
      currentMatches.push(Connection::current() == call.connection());
    });
    object->implement("stall:", [this](const Call& call) {
      // Never replies; the peer connection ends instead.
      stalled.push(call.connection());
    });
    object->implement("callBack:reply:", [](const Call& call) {
      // Calls the client back synchronously on this same connection before
      // answering: the client is blocked in its own synchronous call.
      int64_t doubled = -1;
      // If the client does not answer, doubled stays -1 and the reply is 0, which the test cannot
      // mistake for the expected 41.
      call.connection()->synchronousRemoteObjectProxy().call(
          "double:reply:", {call[0]}, [&](const Arguments& r) { doubled = r[0].value().int64Value(); });
      call.reply({Value(doubled + 1)});
    });
    object->implement("listenerEndpoint:", [this](const Call& call) {
      // Kept in a member so that the listener outlives this call, and so that the test and the
      // destructor can cancel it.
      anonymous = Listener::anonymous();
      anonymous->setTargetQueue(queue);
      // These connections get the same object as those of the named service but no remote
      // interface, so this side is not set up to call such a peer back.
      anonymous->setAcceptHandler([this](const std::shared_ptr<Connection>& c) {
        c->setTargetQueue(queue);
        c->setExportedInterface(calculatorInterface());
        c->setExportedObject(object);
        endpointPeers.push(c->processIdentifier());
        return true;
      });
      anonymous->resume();
      call.reply({anonymous->endpoint()});
    });
    // Only one listener can serve a name at a time: forService gives nullptr while another holds
    // it, so a test must not create two of these services under one root.
    listener = Listener::forService("com.test.calculator");
    listener->setTargetQueue(queue);
    listener->setAcceptHandler([this](const std::shared_ptr<Connection>& c) {
      c->setTargetQueue(queue);
      c->setExportedInterface(calculatorInterface());
      c->setExportedObject(object);
      c->setRemoteInterface(clientInterface());
      return true;
    });
    // Comes last, once the object, the queue and the accept handler are in place, because clients
    // may connect from here on.
    listener->resume();
  }
  // Cancelling comes first, then the empty block waits for work already on the serial queue.
  // Without that wait a handler could still use the inboxes or the counter after they are
  // destroyed. It must not run on the queue itself, which would then wait for its own block.
  ~CalculatorService() {
    listener->cancel();
    if (anonymous) anonymous->cancel();
    queue.sync([] {});
  }
  dispatch::Queue queue;
  std::shared_ptr<ExportedObject> object;
  std::shared_ptr<Listener> listener;
  std::shared_ptr<Listener> anonymous;
  Inbox<std::string> forgotten;
  Inbox<bool> currentMatches;
  Inbox<std::shared_ptr<Connection>> stalled;
  Inbox<pid_t> endpointPeers;
  std::atomic<int> additions{0};
};

// The client side: a connection with the calculator as remote interface and
// the client interface exported.
struct CalculatorClient {
  // A test can pass a different interface to make the client believe in methods or types that the
  // service does not export.
  explicit CalculatorClient(Interface remote = calculatorInterface())
      : queue(dispatch::Queue::serial("test.calculator.client")),
        connection(Connection::toService("com.test.calculator")) {
    auto exported = std::make_shared<ExportedObject>();
    // Answers the service's callBack:reply: handler, which calls it while the client is still
    // waiting for its own reply.
    exported->implement("double:reply:", [](const Call& call) {
      call.reply({Value(call[0].value().int64Value() * 2)});
    });
    connection->setTargetQueue(queue);
    connection->setRemoteInterface(std::move(remote));
    connection->setExportedInterface(clientInterface());
    connection->setExportedObject(exported);
    // Events are dropped on purpose: the tests learn of failures through the proxies' error
    // handlers and the results of calls.
    connection->setEventHandler([](const Event&) {});
    connection->resume();
  }
  // The same order as in the service: cancel, then let the queue run dry before the members go.
  ~CalculatorClient() {
    connection->cancel();
    queue.sync([] {});
  }
  dispatch::Queue queue;
  std::shared_ptr<Connection> connection;
};

TEST(RemoteObjectTest, CallsRepliesAndOneWayMethods) {
  // The order of these three matters. The service takes its name under the root and the client
  // then connects to it; they are destroyed in reverse, so the client leaves while its service
  // still exists.
  TempRoot root;
  CalculatorService service;
  CalculatorClient client;
  Inbox<int64_t> sums;
  Inbox<Error> errors;
  auto proxy = client.connection->remoteObjectProxy([&](const Error& e) { errors.push(e); });
  // The reply block runs on the client's target queue and not on this thread, so the sum comes
  // back through an inbox that can be waited on.
  proxy.call("add:to:reply:", {Value(2), Value(40)}, [&](const Arguments& reply) {
    EXPECT_TRUE(client.queue.isCurrent());
    EXPECT_TRUE(reply[1].isNull());
    sums.push(reply[0].value().int64Value());
  });
  ASSERT_TRUE(sums.waitFor(1));
  EXPECT_EQ(sums.items()[0], 42);

  std::string kind;
  auto sync = client.connection->synchronousRemoteObjectProxy([&](const Error& e) { errors.push(e); });
  // A synchronous call has run its reply block by the time it returns, so a plain local variable
  // is enough for the result.
  EXPECT_TRUE(sync.call("describe:reply:", {Value(Dictionary{{"a", Value(1)}})},
                        [&](const Arguments& reply) { kind = reply[0].value().stringValue(); }));
  EXPECT_EQ(kind, "dictionary");

  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // The nine bytes stay in the pipe after the write end is closed, so the service can read them
  // whenever the call arrives.
  ASSERT_EQ(::write(fds[1], "in a pipe", 9), 9);
  ::close(fds[1]);
  std::string text;
  EXPECT_TRUE(sync.call("readFile:reply:", {Descriptor(UniqueFd(fds[0]))},
                        [&](const Arguments& reply) { text = reply[0].value().stringValue(); }));
  EXPECT_EQ(text, "in a pipe");

  proxy.call("forget:", {Value("this")});
  ASSERT_TRUE(service.forgotten.waitFor(1));
  EXPECT_EQ(service.forgotten.items()[0], "this");
  // Pushed by the handler after forgotten, so the first wait does not cover it and it needs one of
  // its own.
  ASSERT_TRUE(service.currentMatches.waitFor(1));
  EXPECT_TRUE(service.currentMatches.items()[0]);  // the current connection is the caller's
  EXPECT_EQ(errors.size(), 0u);
}

TEST(RemoteObjectTest, CallsOutsideTheInterfaceOrWithWrongTypesAreRefused) {
  TempRoot root;
  CalculatorService service;
  // The client believes in a wider interface than the service exports.
  Interface wider = calculatorInterface();
  // Declaring a method again loosens the client's own check, so a wrong type gets past the client
  // and it is the service that has to refuse it.
  wider.method("add:to:reply:", {types::kAny, types::kAny}, {types::kInt, types::kError});
  wider.method("readFile:reply:", {types::kAny}, {types::kString});
  wider.method("launchMissiles:reply:", {}, {});
  CalculatorClient client(wider);
  struct Case {
    const char* name;
    const char* method;
    Arguments arguments;
    int64_t code;
  };
  // The code tells which side objected. kErrorCallInvalid comes from the client's check before
  // anything is sent, kErrorCallRefused from the service. The string "2" passes the widened kAny
  // of the client and fails the service's kInt, while forget: was not widened and fails at once.
  std::vector<Case> cases = {
      {"method outside the exported interface", "launchMissiles:reply:", {}, kErrorCallRefused},
      {"string where an integer is expected", "add:to:reply:", {Value("2"), Value(3)},
       kErrorCallRefused},
      {"null where an integer is expected", "add:to:reply:", {Value(3), Value()}, kErrorCallRefused},
      {"invalid descriptor (sent as null)", "readFile:reply:", {Descriptor()}, kErrorCallRefused},
      {"null refused before sending", "callBack:reply:", {Value()}, kErrorCallInvalid},
      {"nested value of a kind not allowed", "describe:reply:",
       {Value(Array{Value::ofData(std::string_view("x"))})}, kErrorCallInvalid},
      {"method unknown to the remote interface", "nothing:", {}, kErrorCallInvalid},
      {"wrong argument count", "forget:", {Value("a"), Value("b")}, kErrorCallInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case starts the count at zero. It sees the service's log lines
    // because the service runs in this process.
    log::Capture capture;
    std::vector<Error> errors;
    bool replied = false;
    auto proxy = client.connection->synchronousRemoteObjectProxy(
        [&](const Error& e) { errors.push_back(e); });
    EXPECT_FALSE(proxy.call(c.method, c.arguments, [&](const Arguments&) { replied = true; }));
    EXPECT_FALSE(replied);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, c.code) << errors[0].description;
    // The service logs each call it refuses once (the others never left).
    size_t logged = 0;
    // Adds 1 for each message with this beginning and 0 for the others.
    for (const auto& m : capture.messages()) logged += m.starts_with("zyphlink: refused call ");
    EXPECT_EQ(logged, c.code == kErrorCallRefused ? 1u : 0u);
  }
  EXPECT_EQ(service.additions.load(), 0);  // no refused call reached the object
  // The connection still serves after the refusals.
  int64_t sum = 0;
  EXPECT_TRUE(client.connection->synchronousRemoteObjectProxy().call(
      "add:to:reply:", {Value(1), Value(1)},
      [&](const Arguments& r) { sum = r[0].value().int64Value(); }));
  EXPECT_EQ(sum, 2);
}

TEST(RemoteObjectTest, NullPassesOnlyWhereTheMethodDeclaresIt) {
  TempRoot root;
  CalculatorService service;
  CalculatorClient client;
  // The text changes only if a reply arrives, so "(refused)" coming back means that the call
  // failed.
  auto greeting = [&](Arguments arguments) {
    std::string text = "(refused)";
    client.connection->synchronousRemoteObjectProxy().call(
        "greet:reply:", std::move(arguments),
        [&](const Arguments& reply) { text = reply[0].value().stringValue(); });
    return text;
  };
  EXPECT_EQ(greeting({Value()}), "hello, nobody");
  EXPECT_EQ(greeting({Value("Ada")}), "hello, Ada");
  EXPECT_EQ(greeting({}), "(refused)");  // a missing argument is not a null one

  // A reply may leave a slot empty (the error of a successful addition).
  bool emptyError = false;
  EXPECT_TRUE(client.connection->synchronousRemoteObjectProxy().call(
      "add:to:reply:", {Value(1), Value(2)}, [&](const Arguments& r) { emptyError = r[1].isNull(); }));
  EXPECT_TRUE(emptyError);
}

// A reply beyond the frame limit cannot be sent: the caller gets an error
// instead of waiting for ever, and the connection goes on serving.
TEST(RemoteObjectTest, ReplyTooLargeToSendReachesTheCallerAsAnError) {
  TempRoot root;
  CalculatorService service;
  CalculatorClient client;
  std::optional<Error> error;
  bool replied = false;
  auto proxy = client.connection->synchronousRemoteObjectProxy([&](const Error& e) { error = e; });
  // The argument of 9 MiB fits in a frame, but the reply carries it twice and its 18 MiB do not.
  EXPECT_FALSE(proxy.call("twice:reply:", {Value(std::string(9u << 20, 'x'))},
                          [&](const Arguments&) { replied = true; }));
  EXPECT_FALSE(replied);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, kErrorReplyInvalid) << error->description;
  std::string shown;
  // The same proxy is used again, which shows that the failed reply cost only its own call and not
  // the connection.
  EXPECT_TRUE(proxy.call("twice:reply:", {Value("ab")},
                         [&](const Arguments& r) { shown = r[0].value().stringValue() + r[1].value().stringValue(); }));
  EXPECT_EQ(shown, "abab");
}

TEST(RemoteObjectTest, SynchronousCallThatIsCalledBackIntoCompletes) {
  TempRoot root;
  CalculatorService service;
  CalculatorClient client;
  int64_t result = 0;
  bool ok = false;
  // From the client's own target queue, which must serve the call back.
  client.queue.sync([&] {
    // The client's queue is blocked in this call when double:reply: arrives for that same queue.
    // The waiting call has to run it, or both sides would wait for each other. Here 20 is doubled
    // to 40 by the client and the service adds 1.
    ok = client.connection->synchronousRemoteObjectProxy().call(
        "callBack:reply:", {Value(20)},
        [&](const Arguments& reply) { result = reply[0].value().int64Value(); });
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(result, 41);
}

TEST(RemoteObjectTest, ErrorHandlerRunsOnceWhenThePeerDiesMidCall) {
  TempRoot root;
  CalculatorService service;
  CalculatorClient client;
  Inbox<Error> errors;
  std::atomic<int> replies{0};
  auto proxy = client.connection->remoteObjectProxy([&](const Error& e) { errors.push(e); });
  proxy.call("stall:", {Value("wait")}, [&](const Arguments&) { ++replies; });
  // Wait until the handler holds the call, so that the cancel falls in the middle of it and not
  // before it was delivered.
  ASSERT_TRUE(service.stalled.waitFor(1));
  service.stalled.items()[0]->cancel();  // the service's side goes away
  ASSERT_TRUE(errors.waitFor(1));
  // Lets anything already queued on the client run first, so that a second error or a late reply
  // would show in the counts below.
  client.queue.sync([] {});
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(replies.load(), 0);
  EXPECT_EQ(errors.items()[0].code, kErrorConnectionInterrupted);

  // A synchronous call gets its error on the calling thread, also once.
  CalculatorClient second;
  std::vector<Error> syncErrors;
  // The cancel needs a thread of its own, as this one is blocked in the synchronous call. The
  // inbox still holds the connection of the first half, so the thread waits for two items and
  // takes the second.
  std::thread killer([&] {
    ASSERT_TRUE(service.stalled.waitFor(2));
    service.stalled.items()[1]->cancel();
  });
  EXPECT_FALSE(second.connection->synchronousRemoteObjectProxy([&](const Error& e) {
    syncErrors.push_back(e);
  }).call("stall:", {Value("again")}, [&](const Arguments&) { ++replies; }));
  killer.join();
  EXPECT_EQ(syncErrors.size(), 1u);
  EXPECT_EQ(replies.load(), 0);
}

TEST(RemoteObjectTest, EndpointPassedInAReplyLetsThePeerConnectBack) {
  TempRoot root;
  CalculatorService service;
  CalculatorClient client;
  Endpoint endpoint;
  ASSERT_TRUE(client.connection->synchronousRemoteObjectProxy().call(
      "listenerEndpoint:", {}, [&](const Arguments& reply) { endpoint = reply[0].endpoint(); }));
  ASSERT_TRUE(endpoint.valid());
  // Connects to the anonymous listener through the endpoint alone, without a service name.
  auto back = Connection::toEndpoint(endpoint);
  back->setRemoteInterface(calculatorInterface());
  back->setEventHandler([](const Event&) {});
  back->resume();
  int64_t sum = 0;
  EXPECT_TRUE(back->synchronousRemoteObjectProxy().call(
      "add:to:reply:", {Value(5), Value(6)}, [&](const Arguments& r) {
        sum = r[0].value().int64Value();
        // The reply block of a synchronous call also has a current connection, although it runs on
        // the calling thread.
        EXPECT_EQ(Connection::current(), back);  // the connection the reply came on
      }));
  EXPECT_EQ(sum, 11);
  ASSERT_TRUE(service.endpointPeers.waitFor(1));
  // Client and service share this process, so each side must see the test's own pid.
  EXPECT_EQ(service.endpointPeers.items()[0], ::getpid());  // the kernel's credentials
  EXPECT_EQ(back->processIdentifier(), ::getpid());
  back->cancel();

  // Once the anonymous listener is gone, connecting through it fails.
  service.queue.sync([&] { service.anonymous->cancel(); });
  auto late = Connection::toEndpoint(endpoint);
  late->setEventHandler([](const Event&) {});
  late->resume();
  // Creating and resuming a connection to a listener that is gone reports nothing by itself here;
  // the failure shows in the result of the first send, which returns an error and does not wait.
  EXPECT_TRUE(late->sendWithReplySync(Message()).isError(ConnectionError::Invalid));
}

TEST(AdversarialClientTest, CalculatorSurvivesAndAMethodThatNeverAnswersIsReported) {
  TempRoot root;
  CalculatorService service;
  testing::AdversarialClient::Options options;
  // A method that never replies would be reported as a failure, and this first run must come out
  // without any.
  options.skip = {"stall:"};
  auto report = testing::AdversarialClient("com.test.calculator", options)
                    .attack(calculatorInterface(), "add:to:reply:", {Value(1), Value(2)});
  EXPECT_TRUE(report.ok()) << report.summary();
  EXPECT_GT(report.cases, 100u);

  // stall: never replies; only a string reaches it, the rest is refused.
  options.skip.clear();
  // Held in a variable so that the interface lives through the whole loop over its methods.
  const Interface calculator = calculatorInterface();
  for (const auto& m : calculator.methods())
    if (m.name != "stall:") options.skip.insert(m.name);
  // The bound is waited out once (the string that reaches stall:); it must
  // also cover decoding the 15 MiB string, which a ThreadSanitizer build on
  // a loaded machine takes well over a second for.
  options.bound = std::chrono::seconds(10);
  report = testing::AdversarialClient("com.test.calculator", options)
               .attack(calculatorInterface(), "add:to:reply:", {Value(1), Value(2)});
  // Here the failure is the wanted result: it shows that the client notices a method that stays
  // silent. Exactly one is expected, because the values of other types are refused and a refusal
  // counts as an answer.
  EXPECT_FALSE(report.ok());
  ASSERT_EQ(report.failures.size(), 1u) << report.summary();
  EXPECT_EQ(report.failures[0], "stall: argument 0 as 15 MiB string: no reply or refusal within the bound");
}

}  // namespace
}  // namespace platform::ipc
