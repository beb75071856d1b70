// consentd as a process: its IPC service, its caller checks, the push
// delegate port and the idle exit, in a temporary root.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "consentd/Daemon/RequestStore.h"
#include "consentd/tests/TestSupport.h"

extern char** environ;

namespace consentd::testing {
namespace {

std::string binary(const char* name) { return std::string(std::getenv("LUMARO_BIN_DIR")) + "/" + name; }

struct Output {
  int status = -1;
  std::string text;
};

// Runs a tool (inheriting LUMARO_ROOT) and collects its standard output.
Output run(const std::string& commandLine) {
  Output out;
  FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

class DaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fLog = fRoot.path() / "consentd.log";
    writeIdentities("{}");
  }
  void TearDown() override {
    if (fPid > 0) {
      ::kill(fPid, SIGKILL);
      ::waitpid(fPid, nullptr, 0);
    }
  }
  // The identity registry entry of this test's user (consentd, consentctl
  // and the test run as that user).
  void writeIdentities(const std::string& entitlements) {
    auto folder = fRoot.path() / "etc/lumaro/identities";
    std::filesystem::create_directories(folder);
    std::string text = "{\"identities\": [{\"uid\": " + std::to_string(::getuid()) +
                       ", \"signingIdentifier\": \"com.orvane.test\", \"entitlements\": " + entitlements + "}]}";
    auto path = folder / "test.json";
    { std::ofstream(path) << text; }
    std::filesystem::permissions(path, std::filesystem::perms(0644));
  }
  void launch(const char* sliceMs = "200") {
    std::string root = "LUMARO_ROOT=" + fRoot.path().string();
    std::string log = "LUMARO_LOG_FILE=" + fLog.string();
    std::string slice = std::string("CONSENTD_RUN_SLICE_MS=") + sliceMs;
    std::string quiet = "LUMARO_LOG_STDERR=0";
    std::string path = binary("consentd");
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "LUMARO_ROOT=", 12) && std::strncmp(*e, "LUMARO_LOG_FILE=", 16)) env.push_back(*e);
    env.push_back(root.data());
    env.push_back(log.data());
    env.push_back(slice.data());
    env.push_back(quiet.data());
    env.push_back(nullptr);
    char* argv[] = {path.data(), nullptr};
    ASSERT_EQ(::posix_spawn(&fPid, path.c_str(), nullptr, nullptr, argv, env.data()), 0);
    ASSERT_TRUE(waitUntil([&] { return logText().find("Started HBX connection") != std::string::npos; }))
        << logText();
  }
  std::string logText() const { return readFileText(fLog); }
  bool logHas(const std::string& text) const { return logText().find(text) != std::string::npos; }
  // True when the daemon ended by itself within 20 s, with `status`.
  bool waitForExit(int* status) {
    bool ended = waitUntil([&] {
      int s = 0;
      pid_t r = ::waitpid(fPid, &s, WNOHANG);
      if (r == fPid) *status = s;
      return r == fPid;
    });
    if (ended) fPid = -1;
    return ended;
  }

  TempRoot fRoot;
  std::filesystem::path fLog;
  pid_t fPid = -1;
};

TEST_F(DaemonTest, UnentitledCallersAreRefusedAndEntitledOnesServed) {
  launch("60000");
  const std::string call = binary("consentctl") + " call localApproveRequestWithItemIdentifier:completion: '\"42\"'";
  Output refused = run(call);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.text.find("Not entitled"), std::string::npos) << refused.text;
  EXPECT_FALSE(logHas("Local approve request. Item identifier"));

  writeIdentities("{\"com.orvane.consentd\": true}");
  Output served = run(call);
  EXPECT_EQ(served.status, 1);
  EXPECT_NE(served.text.find("Request identifier for item identifier not found"), std::string::npos) << served.text;
  EXPECT_TRUE(logHas("Local approve request error"));

  // The store-push method wants the forwarding service's entitlement.
  EXPECT_EQ(run(binary("consentctl") + " call didReceiveStorePushNotificationWithPayload: '{\"8\": \"r\"}'").status, 0);
  EXPECT_TRUE(waitUntil([&] { return logHas("Refusing didReceiveStorePushNotificationWithPayload:"); }));
  EXPECT_FALSE(logHas("Received store push notification"));
}

TEST_F(DaemonTest, PushesCountOnlyFromTheBroker) {
  launch("60000");
  const std::string push = binary("consentctl") + " push com.orvane.consentd '{\"8\": \"r\", \"9\": 1}'";
  ASSERT_EQ(run(push).status, 0);
  EXPECT_TRUE(waitUntil([&] { return logHas("Dropping a delivery from an unentitled peer"); }));
  EXPECT_FALSE(logHas("Received HBX notification"));

  writeIdentities("{\"com.orvane.hbx.broker\": true}");
  ASSERT_EQ(run(push).status, 0);
  EXPECT_TRUE(waitUntil([&] { return logHas("Handling store notification"); })) << logText();
  // No store account is signed in on this device.
  EXPECT_TRUE(waitUntil([&] { return logHas("No store accounts"); }));
  ASSERT_EQ(run(binary("consentctl") + " push com.orvane.other '{\"8\": \"r\"}'").status, 0);
  EXPECT_TRUE(waitUntil([&] { return logHas("Dropping a push on a topic not enabled"); }));
}

TEST_F(DaemonTest, IdleExitComesAfterTheStoreWritesReachTheDisk) {
  // A request this device posted, then the requester reset clearing it.
  {
    RequestStore store(RequestStore::userApplicationSupportDirectory());
    store.storeRequestWithItemIdentifier("item-1", "request-1");
    store.flush();
  }
  writeIdentities("{\"com.orvane.consentd\": true}");
  launch("300");
  ASSERT_EQ(run(binary("consentctl") + " call resetAccountWithType: 1").status, 0);
  int status = -1;
  ASSERT_TRUE(waitForExit(&status)) << logText();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(logHas("Reset requester account successfully")) << logText();
  EXPECT_TRUE(logHas("Stopping for idle-exit"));
  RequestStore reread(RequestStore::userApplicationSupportDirectory());
  EXPECT_FALSE(reread.containsRequestWithIdentifier("request-1"));
}

}  // namespace
}  // namespace consentd::testing
