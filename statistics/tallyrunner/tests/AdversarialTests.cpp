// The real tallyrunner in a temporary system root against the adversarial
// client: malformed recipes, records and frames leave it serving.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/ipc/Listener.h"
#include "platform/ipc/testing/AdversarialClient.h"
#include "statistics/tallyrunner/KWXRemoteEvaluatorInterface.h"
#include "statistics/tallyrunner/tests/ServiceTestSupport.h"

extern char** environ;

namespace tallyrunner::testing {
namespace {

TEST(AdversarialTest, ServiceSurvivesTheAdversarialClient) {
  ServiceRoot root;
  // This test process, admitted by its uid.
  root.dir().write("etc/lumaro/identities/adversary.json",
                   R"({"identities": [{"uid": )" + std::to_string(getuid()) +
                       R"(, "entitlements": {"com.orvane.private.kwx-service": true}}]})");
  std::filesystem::path bin = std::getenv("LUMARO_BIN_DIR") ? std::getenv("LUMARO_BIN_DIR") : ".";
  std::string exe = (bin / "tallyrunner").string();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.emplace_back("LUMARO_LOG_STDERR=0");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {exe.data(), nullptr};
  pid_t service = -1;
  ASSERT_EQ(posix_spawn(&service, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  struct Stop {
    pid_t pid;
    ~Stop() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } stop{service};
  auto socket = platform::ipc::Listener::socketPath(kRemoteEvaluatorServiceName);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(socket));

  platform::ipc::Arguments sample = {platform::Value(platform::Dictionary{{"ModelType", "GBDT"}}),
                                     platform::Value::emptyArray(), platform::Value::emptyArray(),
                                     platform::Value::emptyArray()};
  platform::ipc::testing::AdversarialClient::Options options;
  options.alive = [service] { return waitpid(service, nullptr, WNOHANG) == 0; };
  options.methods[kEvaluateRecipeMethod].arguments = sample;
  platform::ipc::testing::AdversarialClient adversary(kRemoteEvaluatorServiceName, options);
  auto report = adversary.attack(KWXRemoteEvaluatorInterface(), kEvaluateRecipeMethod, sample);
  EXPECT_TRUE(report.ok()) << report.summary();
}

}  // namespace
}  // namespace tallyrunner::testing
