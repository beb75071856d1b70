// The dialog presenter over the UI agent protocol, with a scripted agent on
// the real IPC layer.

#include <gtest/gtest.h>

#include <mutex>

#include "consentd/Daemon/DialogPresenter.h"
#include "consentd/Mercuvo/PVMErrors.h"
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

}  // namespace
}  // namespace consentd
