// The dialog presenter over the UI agent protocol, with a scripted agent on
// the real IPC layer.

#include <gtest/gtest.h>

#include <stdio.h>
#include <signal.h>

#include <future>
#include <mutex>

#include "consentd/Daemon/DialogPresenter.h"
#include "consentd/Mercuvo/PVMErrors.h"
#include "consentd/Mercuvo/UIAgentClient.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/PeerIdentity.h"
#include "consentd/tests/TestSupport.h"
#include "platform/log/Log.h"

namespace consentd {
namespace {

using testing::Inbox;
using testing::ScriptedUIAgent;
using testing::TempRoot;

int64_t present(const std::vector<std::string>& buttons) {
  Inbox<int64_t> chosen;
  DialogPresenter::presentDialogWithTitle("Title", "Body", buttons, [&chosen](int64_t index) { chosen.push(index); });
  EXPECT_TRUE(chosen.waitFor(1));
  auto items = chosen.items();
  return items.empty() ? -99 : items[0];
}

TEST(DialogPresenterTest, ChosenButtonGivesItsIndex) {
  TempRoot root;
  struct Case {
    const char* name;
    std::optional<std::string> selected;
    int64_t expected;
  };
  std::vector<Case> cases = {
      {"first button", "0", 0},
      {"second button", "1", 1},
      {"no selected action", std::nullopt, 0},
  };
  // One agent for all cases: a request sent just as an agent goes away
  // fails as unavailable, which is not what this test is about.
  std::mutex mutex;
  std::optional<std::string> selected;
  ScriptedUIAgent agent([&](const platform::Dictionary&) {
    std::lock_guard lock(mutex);
    return ScriptedUIAgent::choose(selected);
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(mutex);
      selected = c.selected;
    }
    EXPECT_EQ(present({"Decline", "Approve"}), c.expected);
    ASSERT_TRUE(agent.requests.waitFor(i + 1));
    const platform::Value request(agent.requests.items()[i]);
    EXPECT_EQ(request[kUIAgentRequestKey].stringValue(), kUIAgentKindSystemAlert);
    const platform::Value& payload = request[kUIAgentPayloadKey];
    EXPECT_EQ(payload["title"].stringValue(), "Title");
    EXPECT_EQ(payload["message"].stringValue(), "Body");
    ASSERT_EQ(payload["buttons"].size(), 2u);
    EXPECT_EQ(payload["buttons"][size_t{0}]["title"].stringValue(), "Decline");
    EXPECT_EQ(payload["buttons"][size_t{0}]["identifier"].stringValue(), "0");
    EXPECT_EQ(payload["buttons"][size_t{1}]["identifier"].stringValue(), "1");
  }
}

TEST(DialogPresenterTest, FailedPresentationGivesMinusOne) {
  TempRoot root;
  {
    SCOPED_TRACE("no agent");
    EXPECT_EQ(present({"OK"}), -1);
  }
  {
    SCOPED_TRACE("agent refuses");
    ScriptedUIAgent agent([](const platform::Dictionary&) {
      return platform::Dictionary{{kUIAgentErrorKey, KJError(5, "Busy", "Cannot show alerts now").toValue()}};
    });
    EXPECT_EQ(present({"OK"}), -1);
  }
}

TEST(DialogPresenterTest, AgentGoingAwayFailsEveryPendingDialog) {
  TempRoot root;
  ScriptedUIAgent agent([](const platform::Dictionary&) { return std::nullopt; });  // never answers
  Inbox<int64_t> chosen;
  for (int i = 0; i < 3; ++i)
    DialogPresenter::presentDialogWithTitle("T", "B", {"A", "B"}, [&chosen](int64_t index) { chosen.push(index); });
  ASSERT_TRUE(agent.requests.waitFor(3));
  agent.stop();
  ASSERT_TRUE(chosen.waitFor(3));
  EXPECT_EQ(chosen.items(), (std::vector<int64_t>{-1, -1, -1}));
}

TEST(DialogPresenterTest, DialogRequestResultAndErrorAreHandedOnAndLogged) {
  TempRoot root;
  platform::log::Capture capture;
  ScriptedUIAgent agent([](const platform::Dictionary&) { return ScriptedUIAgent::choose("accept"); });
  PVMDialogRequest request("Server title", "Server message");
  PVMDialogAction action = PVMDialogAction::actionWithTitle("Accept");
  action.setIdentifier("accept");
  request.setButtonActions({action});
  Inbox<std::string> results;
  DialogPresenter::presentDialogRequest(request, [&](std::optional<PVMDialogResult> result, std::optional<KJError> error) {
    results.push(result && !error ? result->selectedActionIdentifier().value_or("none") : "error");
  });
  ASSERT_TRUE(results.waitFor(1));
  EXPECT_EQ(results.items()[0], "accept");
  EXPECT_TRUE(capture.contains("DialogPresenter: Presenting dialog request. Request: <PVMDialogRequest: {title = \"Server title\""));
  EXPECT_TRUE(capture.contains("DialogPresenter: Received dialog result. Result: <PVMDialogResult: {selectedActionIdentifier = \"accept\"}>"));

  agent.stop();
  Inbox<int64_t> codes;
  DialogPresenter::presentDialogRequest(request, [&](std::optional<PVMDialogResult>, std::optional<KJError> error) {
    codes.push(error ? error->code() : 0);
  });
  ASSERT_TRUE(codes.waitFor(1));
  EXPECT_EQ(codes.items()[0], kPVMErrorUIAgentUnavailable);
}

// The agent goes away while the client's queue is busy, so the client has
// not heard of it yet, and an unentitled process takes the name: the next
// request must not go out to that process (nor count its answer).
TEST(UIAgentClientTest, ARequestAfterTheAgentWentAwayReachesNoUncheckedPeer) {
  TempRoot root;
  // This process is the agent by its executable (a link in the root to the
  // test program); its user is entitled to nothing, so the impostor, another
  // program of the same user, is not the agent.
  root.writeIdentities({}, false);
  auto link = root.path() / "usr/libexec/test-agent";
  std::filesystem::create_directories(link.parent_path());
  std::filesystem::create_symlink(platform::ipc::executablePathForProcess(::getpid()), link);
  platform::Value registry(platform::Dictionary{
      {"identities", platform::Array{platform::Value(platform::Dictionary{
                         {"executable", "/usr/libexec/test-agent"},
                         {"entitlements", platform::Value(platform::Dictionary{{kUIAgentEntitlement, true}})}})}}});
  platform::AtomicWriteOptions options;
  options.mode = 0644;
  ASSERT_EQ(platform::writeFileAtomically(root.path() / "etc/lumaro/identities/agent.json",
                                          platform::encodeJson(registry).bytes, options),
            "");
  auto agent = std::make_unique<ScriptedUIAgent>(
      [](const platform::Dictionary&) { return ScriptedUIAgent::choose("first"); });

  // The first answer's completion holds the client's queue.
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  UIAgentClient::shared().request(kUIAgentKindSystemAlert, platform::Dictionary{{"title", "first"}},
                                  [&](std::optional<platform::Dictionary>, std::optional<KJError>) {
                                    entered.set_value();
                                    released.wait();
                                  });
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  agent->stop();

  const auto requests = root.path() / "impostor-requests.json";
  const char* bin = std::getenv("LUMARO_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  FILE* impostor = ::popen((std::string(bin) + "/consent-impostor listen " + kUIAgentServiceName + " " +
                            requests.string()).c_str(), "r");
  ASSERT_NE(impostor, nullptr);
  char line[64] = {0};
  int pid = -1;
  ASSERT_NE(std::fgets(line, sizeof line, impostor), nullptr);
  ASSERT_EQ(std::sscanf(line, "ready %d", &pid), 1);

  Inbox<int64_t> outcome;
  UIAgentClient::shared().request(kUIAgentKindSystemAlert, platform::Dictionary{{"title", "secret"}},
                                  [&](std::optional<platform::Dictionary> result, std::optional<KJError> error) {
                                    outcome.push(result ? 0 : error->code());
                                  });
  release.set_value();
  ASSERT_TRUE(outcome.waitFor(1));
  EXPECT_NE(outcome.items()[0], 0);
  ::kill(pid, SIGKILL);
  ::pclose(impostor);
  EXPECT_FALSE(std::filesystem::exists(requests)) << testing::readFileText(requests);
}

}  // namespace
}  // namespace consentd
