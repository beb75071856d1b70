// The real tallyrunner in a temporary system root against the adversarial
// client: malformed recipes, records and frames leave it serving.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ipc/testing/AdversarialClient.h"
#include "platform/ipc/testing/ServiceProcess.h"
#include "statistics/tallyrunner/KWXRemoteEvaluatorInterface.h"
#include "statistics/tallyrunner/tests/ServiceTestSupport.h"

namespace tallyrunner::testing {
namespace {

TEST(AdversarialTest, ServiceSurvivesTheAdversarialClient) {
  ServiceRoot root;
  // This test process, admitted by its uid.
  root.dir().write("etc/lumaro/identities/adversary.json",
                   R"({"identities": [{"uid": )" + std::to_string(getuid()) +
                       R"(, "entitlements": {"com.orvane.private.kwx-service": true}}]})");
  const pid_t service = platform::ipc::testing::spawnService(platform::ipc::testing::buildProgram("tallyrunner"));
  ASSERT_GT(service, 0);
  struct Stop {
    pid_t pid;
    ~Stop() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } stop{service};
  ASSERT_TRUE(platform::ipc::testing::waitForService(kRemoteEvaluatorServiceName));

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
