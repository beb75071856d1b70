// The service as a process in a temporary root, over a real socket.

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "platform/core/PropertyList.h"
#include "platform/ipc/Descriptor.h"
#include "platform/prefs/Domains.h"
#include "services/lexicond/SharedPreferences.h"
#include "platform/ipc/testing/AdversarialClient.h"
#include "services/lexicond/tests/ServiceHarness.h"

namespace lexicond::testing {
namespace {

using platform::Value;
using platform::ipc::Message;

Message command(const char* name, const char* key = nullptr) {
  Message message;
  message.set("command", Value(name));
  if (key) message.set("key", Value(key));
  return message;
}

Message update(const char* key, const Value& value, platform::PropertyListFormat format) {
  Message message = command("update_preference", key);
  message.setData("value", platform::encodePropertyList(value, format).bytes);
  return message;
}

Message read(const char* key, bool checkVersion, const char* name = "read_preference") {
  Message message = command(name, key);
  message.set("currentVersion", Value(uint64_t(7)));
  message.set("checkVersion", Value(checkVersion));
  return message;
}

// The value of a read reply, decoded; also checks that it is binary.
Value replyValue(const platform::ipc::Event& reply) {
  EXPECT_TRUE(reply.isMessage()) << reply.description();
  const platform::Bytes* data = reply.message.data("value");
  if (!data) return Value();
  std::string bytes(data->begin(), data->end());
  EXPECT_EQ(bytes.substr(0, 4), std::string("\0LV1", 4)) << "replies use the binary form";
  auto decoded = platform::decodePropertyList(bytes);
  EXPECT_TRUE(decoded.ok()) << decoded.error;
  return decoded.value;
}

class LexicondServiceTest : public ::testing::Test {
 protected:
  TempRoot fRoot;
  ServiceProcess fService;
};

TEST_F(LexicondServiceTest, StoredValueReadsBackInBinaryFormWithSavedVersion) {
  Client client;
  const Value stored(platform::Dictionary{{"langs", Value(platform::Array{Value("en"), Value("fr")})},
                                          {"n", Value(int64_t(3))}});
  for (auto format : {platform::PropertyListFormat::Json, platform::PropertyListFormat::Binary}) {
    SCOPED_TRACE(format == platform::PropertyListFormat::Json ? "sent as JSON" : "sent as binary");
    ASSERT_TRUE(client.send(update("DictionaryOrder", stored, format)));
    auto reply = client.request(read("DictionaryOrder", true));
    EXPECT_EQ(replyValue(reply), stored);
    EXPECT_TRUE(reply.message.contains("savedVersion"));
    EXPECT_EQ(reply.message.uint64("savedVersion"), 0u);
  }
  // Without checkVersion the reply carries the value only; a longer command
  // that begins with the name is the same command.
  auto reply = client.request(read("DictionaryOrder", false, "read_preference_v2"));
  EXPECT_EQ(replyValue(reply), stored);
  EXPECT_FALSE(reply.message.contains("savedVersion"));
  // The service wrote the user's domain file of the platform store.
  EXPECT_EQ(NXVCopySharedPreferenceValue("DictionaryOrder", 0, nullptr), stored);
  EXPECT_NE(fService.log().find("lexicond main!!!"), std::string::npos);
}

TEST_F(LexicondServiceTest, MissingKeyOrValueAnswersEmptyReply) {
  Client client;
  for (Message message : {read("NoSuchKey", true), command("read_preference")}) {
    auto reply = client.request(std::move(message));
    ASSERT_TRUE(reply.isMessage()) << reply.description();
    EXPECT_TRUE(reply.message.dictionary().empty());
  }
}

TEST_F(LexicondServiceTest, UpdatesThatCannotBeUsedChangeNothing) {
  Client client;
  ASSERT_TRUE(client.send(update("k", Value("kept"), platform::PropertyListFormat::Binary)));
  struct Case {
    const char* what;
    Message message;
  };
  Message noValue = command("update_preference", "k");
  Message emptyValue = command("update_preference", "k");
  emptyValue.setData("value", "");
  Message garbage = command("update_preference", "k");
  garbage.setData("value", std::string("\0LV1\x09\xff\xff\xff\xff\x0f", 10));
  Message notJson = command("update_preference", "k");
  notJson.setData("value", "{\"unterminated\": ");
  Message nullValue = command("update_preference", "k");
  nullValue.setData("value", "null");
  Message deep = command("update_preference", "k");
  deep.setData("value", std::string(200, '[') + std::string(200, ']'));
  Message noKey = command("update_preference");
  noKey.setData("value", platform::encodePropertyList(Value("lost"), platform::PropertyListFormat::Json).bytes);
  for (Case& c : std::vector<Case>{{"no value", noValue}, {"empty value", emptyValue},
                                   {"malformed binary", garbage}, {"malformed JSON", notJson},
                                   {"null", nullValue}, {"nested too deep", deep}, {"no key", noKey},
                                   {"sync", command("sync_preference")}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(client.send(std::move(c.message)));
    EXPECT_EQ(replyValue(client.request(read("k", false))), Value("kept"));
  }
}

TEST_F(LexicondServiceTest, OnlyReadAnswers) {
  Client client;
  // Replies come in order: once the read is answered, an answer to any of the
  // earlier messages would have arrived before it.
  std::atomic<int> answered{0};
  for (Message message : {command("update_preference", "k"), command("sync_preference"),
                          command("delete_preference", "k"), command("read"), Message()}) {
    client.connection().sendWithReply(std::move(message), [&answered](const platform::ipc::Event& event) {
      if (event.isMessage()) ++answered;
    });
  }
  Message wrongType;
  wrongType.set("command", Value(int64_t(1)));
  client.connection().sendWithReply(std::move(wrongType), [&answered](const platform::ipc::Event& event) {
    if (event.isMessage()) ++answered;
  });
  auto reply = client.request(read("k", false));
  ASSERT_TRUE(reply.isMessage()) << reply.description();
  EXPECT_EQ(answered.load(), 0);
  EXPECT_TRUE(fService.running());
}

TEST_F(LexicondServiceTest, SurvivesTheAdversarialClient) {
  using platform::Dictionary;
  auto data = [](const Value& v) {
    return Value::ofData(platform::encodePropertyList(v, platform::PropertyListFormat::Binary).bytes);
  };
  // Only a read is answered; the other commands end with the probe, a read
  // without a key. The update's key comes last: once a 15 MiB key is stored,
  // every later write of the domain rewrites it.
  std::vector<platform::ipc::testing::MessageSample> requests = {
      {"read", read("k", true).dictionary(), true, false},
      {"delete", command("delete_preference", "k").dictionary(), false},
      {"sync", command("sync_preference").dictionary(), false},
      {"update", Dictionary{{"command", Value("update_preference")}, {"value", data(Value("v"))}, {"key", Value("k")}},
       false},
  };
  platform::ipc::testing::AdversarialClient::Options options;
  options.alive = [this] { return fService.running(); };
  platform::ipc::testing::AdversarialClient adversary(kLexicondServiceName, options);
  auto report = adversary.attack(requests, command("read_preference").dictionary());
  EXPECT_TRUE(report.ok()) << report.summary();
}

// A client that floods the service with reads of a large domain and goes
// away leaves it able to answer another client soon: reads of an unchanged
// domain file do not parse it again.
TEST_F(LexicondServiceTest, AFloodOfReadsByAClientThatLeftDoesNotMakeTheServiceDeaf) {
  // About 1.4 MB of domain file.
  platform::Array big;
  for (int i = 0; i < 20000; ++i) big.push_back(Value(std::string(60, char('a' + i % 26))));
  ASSERT_TRUE(NXVUpdateSharedPreferenceValue("Big", Value(std::move(big))));
  ASSERT_TRUE(NXVUpdateSharedPreferenceValue("k", Value("small")));
  {
    Client flooder;
    for (int i = 0; i < 4000; ++i) {
      flooder.connection().sendWithReply(read("k", false), [](const platform::ipc::Event&) {});
    }
  }
  Client other;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(replyValue(other.request(read("k", false))), Value("small"));
  // Parsing the file for each of the 4000 reads takes minutes in this build;
  // reading it once, a second or two.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// The service with its debug lines in its log: the preference store's reads
// and writes of domain files show there.
class LexicondStoreCostTest : public ::testing::Test {
 protected:
  struct DebugLog {
    DebugLog() { ::setenv("LUMARO_LOG_DEBUG", "1", 1); }
    ~DebugLog() { ::unsetenv("LUMARO_LOG_DEBUG"); }
  };
  void SetUp() override {
    // About 1.4 MB of domain file, written by this process.
    platform::Array big;
    for (int i = 0; i < 20000; ++i) big.push_back(Value(std::string(60, char('a' + i % 26))));
    ASSERT_TRUE(NXVUpdateSharedPreferenceValue("Big", Value(std::move(big))));
    ASSERT_TRUE(NXVUpdateSharedPreferenceValue("k", Value("small")));
  }
  // Lines of the service's log that contain `text`.
  size_t logged(const std::string& text) const {
    const std::string log = fService.log();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
  // Writes of the domain file, and reads that parsed it.
  size_t writes() const { return logged("Wrote preferences domain com.orvane.Wordhoard"); }
  size_t parses() const {
    return logged("Read preferences domain com.orvane.Wordhoard") - logged("bytes, unchanged)");
  }
  // The reply to `message` on `client`, waited for at most `bound`.
  static std::optional<platform::ipc::Event> requestWithin(Client& client, Message message,
                                                           std::chrono::seconds bound) {
    auto reply = std::make_shared<std::promise<platform::ipc::Event>>();
    auto answered = reply->get_future();
    client.connection().sendWithReply(std::move(message),
                                      [reply](const platform::ipc::Event& event) { reply->set_value(event); });
    if (answered.wait_for(bound) != std::future_status::ready) return std::nullopt;
    return answered.get();
  }
  static Message counter(int i) { return update("Counter", Value(int64_t(i)), platform::PropertyListFormat::Binary); }

  TempRoot fRoot;
  DebugLog fDebug;
  ServiceProcess fService;
};

constexpr int kUpdates = 2000;

// One-way updates that arrive together are written together, and what the
// service wrote it does not parse again: 2,000 updates of a 1.4 MB domain
// cost a few writes, and a read after them sees the last one.
TEST_F(LexicondStoreCostTest, QueuedUpdatesOfTheDomainAreWrittenTogether) {
  Client client;
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < kUpdates; ++i) ASSERT_TRUE(client.send(counter(i)));
  auto reply = requestWithin(client, read("Counter", false), std::chrono::seconds(60));
  ASSERT_TRUE(reply) << "no answer within 60 s; domain writes so far: " << writes();
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(replyValue(*reply), Value(int64_t(kUpdates - 1)));
  EXPECT_EQ(replyValue(*requestWithin(client, read("k", false), std::chrono::seconds(60))), Value("small"));
  // One write per update would be 2,000 writes, and a parse after each.
  EXPECT_GE(writes(), 1u);
  EXPECT_LE(writes(), size_t{kUpdates / 20}) << fService.log().size();
  EXPECT_LE(parses(), 2u);
  std::printf("%d updates and a read: %lld ms, %zu writes, %zu parses\n", kUpdates,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
              writes(), parses());
  // What the service stored is in the domain file.
  EXPECT_EQ(NXVCopySharedPreferenceValue("Counter", 0, nullptr), Value(int64_t(kUpdates - 1)));
}

// The same flood from a client that then goes away: the next client's read
// is answered soon, and the updates it was sent cost only a few writes.
TEST_F(LexicondStoreCostTest, UpdatesOfAClientThatLeftDoNotMakeTheServiceDeaf) {
  {
    Client leaving;
    for (int i = 0; i < kUpdates; ++i) ASSERT_TRUE(leaving.send(counter(i)));
    // Everything was taken by the socket before the client goes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (leaving.connection().outgoingBytes() > 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(leaving.connection().outgoingBytes(), 0u);
  }
  Client other;
  auto started = std::chrono::steady_clock::now();
  auto reply = requestWithin(other, read("k", false), std::chrono::seconds(60));
  ASSERT_TRUE(reply) << "no answer within 60 s; domain writes so far: " << writes();
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(replyValue(*reply), Value("small"));
  // Updates still queued when the client left may be dropped or stored;
  // whichever were stored, the last of them is what a read finds.
  Value counter = replyValue(*requestWithin(other, read("Counter", false), std::chrono::seconds(60)));
  if (!counter.isNull()) {
    EXPECT_TRUE(counter.isInt());
    EXPECT_LT(counter.int64Value(), kUpdates);
  }
  EXPECT_LE(writes(), size_t{kUpdates / 20});
  EXPECT_LE(parses(), 2u);
  // Generous: a few writes of the domain take a fraction of it even in the
  // sanitizer build on a busy machine; a write per update took minutes.
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  std::printf("read after %d updates of a client that left: %lld ms, %zu writes, %zu parses\n", kUpdates,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
              writes(), parses());
}

// zyphlink-send run as another user: the service drops the connection.
TEST_F(LexicondServiceTest, PeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  // The other user must be able to reach the socket inside the root.
  ::chmod(fRoot.path().c_str(), 0755);
  {
    Client client;
    ASSERT_TRUE(client.send(update("k", Value("mine"), platform::PropertyListFormat::Json)));
    ASSERT_EQ(replyValue(client.request(read("k", false))), Value("mine"));
  }
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // A copy inside the root, so the other user can run it wherever the build
  // tree lives.
  std::string program = (fRoot.path() / "zyphlink-send").string();
  std::filesystem::copy_file(binary("zyphlink-send"), program);
  ::chmod(program.c_str(), 0755);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
    ::setenv("LUMARO_LOG_STDERR", "0", 1);
    char reply[] = "--reply", timeout[] = "--timeout", seconds[] = "20";
    char service[] = "com.orvane.lexicond";
    char json[] = R"({"command": "read_preference", "key": "k"})";
    char* argv[] = {program.data(), reply, timeout, seconds, service, json, nullptr};
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  ::close(out[1]);
  std::string output;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)
    GTEST_SKIP() << "zyphlink-send could not be started as user 65534";
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_EQ(output.find("mine"), std::string::npos) << output;
  EXPECT_NE(output.find("error"), std::string::npos) << output;
  EXPECT_NE(fService.log().find("lexicond refusing peer"), std::string::npos) << fService.log();
  EXPECT_TRUE(fService.running());
}

// A value that cannot be stored is reported, not confirmed.
TEST(LexicondSharedPreferencesTest, AFailedWriteReturnsFalse) {
  TempRoot root;
  // The preferences folder cannot be made: a file stands where its parent goes.
  std::filesystem::path parent = platform::prefs::preferencesDirectory().parent_path();
  std::filesystem::create_directories(parent.parent_path());
  std::ofstream(parent) << "not a folder";
  EXPECT_FALSE(NXVUpdateSharedPreferenceValue("k", Value("lost")));
  EXPECT_EQ(NXVCopySharedPreferenceValue("k", 0, nullptr), std::nullopt);
  // Without a value nothing is written, and there is nothing to fail.
  EXPECT_TRUE(NXVUpdateSharedPreferenceValue("k", std::nullopt));
}

// An event no peer connection delivers drops that connection only.
TEST(LexicondPeerEventTest, UnexpectedEventTypeCancelsTheConnection) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  auto connection = platform::ipc::Connection::adopt(platform::ipc::UniqueFd(pair[0]));
  ::close(pair[1]);
  lexicond_peer_event_handler(connection, platform::ipc::Event::ofConnection(connection));
  EXPECT_TRUE(connection->isCancelled());
  // Errors are ignored.
  int second[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, second), 0);
  auto other = platform::ipc::Connection::adopt(platform::ipc::UniqueFd(second[0]));
  lexicond_peer_event_handler(other, platform::ipc::Event::ofError(platform::ipc::ConnectionError::Invalid));
  EXPECT_FALSE(other->isCancelled());
  other->cancel();
  ::close(second[1]);
}

}  // namespace
}  // namespace lexicond::testing
