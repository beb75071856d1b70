// Request notifications: content, destinations, silent replacement, tap
// routing to the tap tasks, persistence across a restart and expiry.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "consentd/Daemon/LocalNotificationHandler.h"
#include "consentd/tests/TestSupport.h"
#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

namespace consentd {
namespace {

using testing::ScriptedUIAgent;
using testing::readFileText;
using testing::TempRoot;
using testing::waitUntil;

// Drives the shared LocalNotificationHandler against a scripted UI agent, a manual clock and a
// temporary root. Presenting a request makes the agent receive a post, which the script leaves
// unanswered. userActs later answers it as a tap or a clear, and the handler then routes the
// action by the request's status. The agent's recorded requests, read through kindOf and
// payloadOf, show what was sent, and the log shows how it ended. Posts and outcomes arrive
// asynchronously, so tests wait for a post before acting on it and for a log line before checking
// the effects.
std::string kindOf(const platform::Dictionary& request) {
  const platform::Value* kind = request.find(kUIAgentRequestKey);
  return kind && kind->isString() ? kind->stringValue() : "";
}

// Returns a copy, which stays valid after the list of recorded requests it came from is gone. A
// request without a payload gives a null value.
platform::Value payloadOf(const platform::Dictionary& request) {
  const platform::Value* payload = request.find(kUIAgentPayloadKey);
  return payload ? *payload : platform::Value();
}

// The item identifier is derived from the request's, so "r1" gets "item-r1". The date is in
// seconds on the same scale as the clock's calendarSeconds, and 0 counts as no date.
Request makeRequest(const std::string& identifier, int64_t status, double date, const std::string& title = "Title") {
  return Request(date, identifier, "item-" + identifier, RequestLocalizations("Approve", "Body", "Decline", title),
                 false, std::nullopt, std::nullopt, std::nullopt, status);
}

// The members are declared in the order they are needed. The clock, the flag and the root exist
// before the agent whose script may use them, and they outlive it on destruction.
class NotificationTest : public ::testing::Test {
 protected:
  // The script decides how the agent replies. Returning nothing holds the request open, and
  // returning a dictionary answers it at once.
  NotificationTest()
      : agent([this](const platform::Dictionary& request) -> std::optional<platform::Dictionary> {
          std::string kind = kindOf(request);
          if (kind == kUIAgentKindNotificationPost) return std::nullopt;  // answered when the user acts
          // With the flag off, a remote alert falls through to the empty result below. That reply
          // carries no handle, which is how the tests make the product page fail to show.
          if (kind == kUIAgentKindRemoteAlert && serveProductPage)
            return platform::Dictionary{
                {kUIAgentResultKey, platform::Value(platform::Dictionary{{"handle", "alert-1"}})}};
          return platform::Dictionary{{kUIAgentResultKey, platform::Value(platform::Dictionary{})}};
        }) {
    // Started in the constructor's body, when the clock, root and agent are all in place. The
    // handler is shared by the whole process, so each test starts it again over its own root.
    handler().start();
  }

  static LocalNotificationHandler& handler() { return LocalNotificationHandler::sharedHandler(); }

  // The latest "notificationPost" for an identifier.
  std::optional<platform::Value> lastPost(const std::string& identifier) {
    // The loop runs to the end instead of stopping at the first match, because a replacement is
    // posted under the same identifier and the newest one is wanted.
    std::optional<platform::Value> found;
    for (const auto& request : agent.requests.items())
      if (kindOf(request) == kUIAgentKindNotificationPost && payloadOf(request)["identifier"].stringValue() == identifier)
        found = payloadOf(request);
    return found;
  }
  // Counts from the start of the test, so a test that looks for one new request must compare with
  // an earlier count.
  size_t postsOf(const std::string& kind) {
    size_t n = 0;
    for (const auto& request : agent.requests.items()) n += kindOf(request) == kind;
    return n;
  }
  // Answers a held post as the agent would when the user acts on it. The post must already have
  // arrived, so callers wait for lastPost first and assert the result.
  bool userActs(const std::string& identifier, const char* action) {
    return agent.answerHeld(
        [&](const platform::Dictionary& request) {
          return kindOf(request) == kUIAgentKindNotificationPost &&
                 payloadOf(request)["identifier"].stringValue() == identifier;
        },
        platform::Dictionary{{kUIAgentResultKey, platform::Value(platform::Dictionary{{"action", action}})}});
  }

  // Time moves only when a test sets it, which lets dates and expiry times be compared exactly.
  platform::clock::ScopedManualClock clock;
  // Atomic because the script may read it on another thread than the test that changes it.
  std::atomic<bool> serveProductPage{true};
  TempRoot root;
  ScriptedUIAgent agent;
};

// The first post must carry every field the agent needs. A second one under the same identifier
// must replace the content without sounding, even though the caller asks for sound.
TEST_F(NotificationTest, SoundedNotificationCarriesTheRequestAndIsReplacedSilently) {
  platform::log::Capture capture;
  // A minute in the past, so that a post dated with the current time instead of the request's date
  // would be noticed.
  double date = clock->calendarSeconds() - 60;
  Request request = makeRequest("r1", kRequestStatusPending, date);
  handler().presentNotificationWithRequest(request, false);
  ASSERT_TRUE(waitUntil([&] { return lastPost("r1").has_value(); }));
  platform::Value post = *lastPost("r1");
  EXPECT_EQ(post["destinations"].int64Value(), 15);
  const platform::Value& content = post["content"];
  EXPECT_EQ(content["title"].stringValue(), "Title");
  EXPECT_EQ(content["body"].stringValue(), "Body");
  EXPECT_EQ(content["sound"].stringValue(), "default");
  EXPECT_EQ(content["interruptionLevel"].int64Value(), 2);
  EXPECT_EQ(content["date"].dateValue(), date);
  // Expiry counts from the request's date and not from the time of posting: 259200 seconds are 3
  // days of 86400.
  EXPECT_EQ(content["expirationDate"].dateValue(), date + 259200.0);
  EXPECT_TRUE(content["shouldPreventNotificationDismissalAfterDefaultAction"].boolValue());
  EXPECT_TRUE(content["shouldAuthenticateDefaultAction"].boolValue());
  EXPECT_TRUE(content["shouldBackgroundDefaultAction"].boolValue());
  // The compiled request travels with the notification. It is what a tap and presentedRequests are
  // later read back from, so it has to hold the whole request.
  EXPECT_EQ(content["userInfo"], request.compile());
  // The first presentation has to be finished before the second call, or the second might not be
  // treated as a replacement.
  ASSERT_TRUE(waitUntil([&] { return capture.contains("Presented notification successfully. Identifier: r1, silently: 0"); }));

  // Asked to sound again, the update still replaces the content silently.
  handler().presentNotificationWithRequest(makeRequest("r1", kRequestStatusApproved, date, "Answered"), false);
  ASSERT_TRUE(waitUntil([&] { return capture.contains("Replaced notification content successfully. Identifier: r1"); }));
  auto shown = handler().presentedRequests();
  // Still a single entry, because the identifier is the key and the new content takes the place of
  // the old.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].status(), kRequestStatusApproved);
  EXPECT_EQ(shown[0].localizations().title(), "Answered");
  EXPECT_EQ(handler().notificationCenter()->deliveredNotifications()[0].request.content.sound, std::nullopt);
  // The replacement loses its sound but keeps destinations 15. A notification that is silent from
  // the start gets 6 instead.
  EXPECT_EQ(handler().notificationCenter()->deliveredNotifications()[0].request.destinations, 15u);
}

// A request date of 0 is replaced by the current time, and the expiry is then counted from that
// time. Without this the notification would count as long expired.
TEST_F(NotificationTest, SilentNotificationWithoutDateIsDatedNow) {
  handler().presentNotificationWithRequest(makeRequest("quiet", kRequestStatusDeclined, 0), true);
  ASSERT_TRUE(waitUntil([&] { return lastPost("quiet").has_value(); }));
  platform::Value post = *lastPost("quiet");
  EXPECT_EQ(post["destinations"].int64Value(), 6);
  // The sound key is left out entirely, not sent as an empty string.
  EXPECT_EQ(post["content"].find("sound"), nullptr);
  EXPECT_EQ(post["content"]["interruptionLevel"].int64Value(), 1);
  EXPECT_EQ(post["content"]["date"].dateValue(), clock->calendarSeconds());
  EXPECT_EQ(post["content"]["expirationDate"].dateValue(), clock->calendarSeconds() + 259200.0);
}

// An empty identifier on presenting and an absent one on dismissing are both refused within the
// call, so the log is checked without waiting.
TEST_F(NotificationTest, RequestsWithoutIdentifierAreRefused) {
  platform::log::Capture capture;
  handler().presentNotificationWithRequest(makeRequest("", kRequestStatusPending, 1), false);
  EXPECT_TRUE(capture.contains("Could not present notification without request identifier"));
  // Gives the refused dismissal something it could wrongly remove. The count of 1 afterwards shows
  // that it removed nothing.
  handler().presentNotificationWithRequest(makeRequest("kept", kRequestStatusPending, clock->calendarSeconds()), false);
  ASSERT_TRUE(waitUntil([&] { return lastPost("kept").has_value(); }));
  handler().dismissNotificationWithIdentifier(std::nullopt);
  EXPECT_TRUE(capture.contains("Could not dismiss notification without request identifier"));
  EXPECT_EQ(handler().presentedRequests().size(), 1u);
  EXPECT_FALSE(handler().retrieveRequestWithIdentifier("other").has_value());
  EXPECT_TRUE(capture.contains("Could not retrieve request. Identifier: other"));
}

// A tap is routed by the status in the request it carries. Pending goes to the approver's side,
// which opens the product page and keeps the notification. Approved and declined go to the
// requester's side and are dismissed, and any other status is logged as unknown and dismissed too.
TEST_F(NotificationTest, TapsRouteByStatus) {
  struct Case {
    const char* name;
    int64_t status;
    bool stays;
    const char* logged;
  };
  std::vector<Case> cases = {
      {"pending opens the product page", kRequestStatusPending, true,
       "Handled approver local notification succesfully."},
      {"approved answer is dismissed", kRequestStatusApproved, false,
       "Handled requester local notification succesfully."},
      {"declined answer is dismissed", kRequestStatusDeclined, false,
       "Handled requester local notification succesfully."},
      {"status 2 is unknown", 2, false, "Unknown notification. Identifier: tap-3"},
      {"status -2 is unknown", kRequestStatusUnknown, false, "Unknown notification. Identifier: tap-4"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The identifier comes from the position in the table, and the expected texts for the unknown
    // statuses name "tap-3" and "tap-4". Moving or inserting a case means changing those texts.
    std::string identifier = "tap-" + std::to_string(i);
    platform::log::Capture capture;
    Request request = makeRequest(identifier, c.status, clock->calendarSeconds());
    handler().presentNotificationWithRequest(request, false);
    ASSERT_TRUE(waitUntil([&] { return lastPost(identifier).has_value(); }));
    // Counted before the tap, because the agent's record keeps growing over all the cases. Only
    // the pending case may raise this number, and by exactly 1.
    size_t alerts = postsOf(kUIAgentKindRemoteAlert);
    ASSERT_TRUE(userActs(identifier, "tap"));
    ASSERT_TRUE(waitUntil([&] { return capture.contains(c.logged); }));
    EXPECT_EQ(handler().retrieveRequestWithIdentifier(identifier).has_value(), c.stays);
    if (c.status == kRequestStatusPending) {
      // The activation is sent after the alert has been answered with a handle, so once it is seen
      // the alert is in the record as well.
      ASSERT_TRUE(waitUntil([&] { return postsOf(kUIAgentKindRemoteAlertActivate) > 0; }));
      ASSERT_EQ(postsOf(kUIAgentKindRemoteAlert), alerts + 1);
      // The last recorded request is normally the activation, so the loop goes through the record
      // to pick out the latest alert.
      platform::Dictionary last = agent.requests.items().back();
      for (const auto& r : agent.requests.items())
        if (kindOf(r) == kUIAgentKindRemoteAlert) last = r;
      EXPECT_EQ(payloadOf(last)["serviceName"].stringValue(), "com.orvane.NodwellUI");
      EXPECT_EQ(payloadOf(last)["viewControllerClassName"].stringValue(), "RemoteProductViewController");
      // The product page receives the same compiled request that the notification carried.
      EXPECT_EQ(payloadOf(last)["userInfo"], request.compile());
      EXPECT_TRUE(capture.contains("Presented request successfully."));
    } else {
      EXPECT_EQ(postsOf(kUIAgentKindRemoteAlert), alerts);
    }
  }
}

// Goes straight to the notification center, since the handler would always attach a readable
// request. The tap then has no status to route by and ends up at the requester task.
TEST_F(NotificationTest, TapOnUnreadableUserInfoReachesTheRequesterTask) {
  platform::log::Capture capture;
  YUNotificationRequest odd{"odd", LocalNotificationHandler::_notificationContentWithRequest(
                                       makeRequest("odd", kRequestStatusPending, clock->calendarSeconds()), true),
                            6};
  // Replaces the compiled request with unrelated data, while the rest of the content stays as the
  // handler would build it.
  odd.content.userInfo = platform::Dictionary{{"unrelated", 1}};
  handler().notificationCenter()->addNotificationRequest(odd, nullptr);
  ASSERT_TRUE(waitUntil([&] { return lastPost("odd").has_value(); }));
  ASSERT_TRUE(userActs("odd", "tap"));
  ASSERT_TRUE(waitUntil([&] { return capture.contains("Handled requester local notification succesfully."); }));
  // The task dismisses by the request's identifier, and none could be read here. The dismissal is
  // refused, and that is why the notification is still delivered.
  EXPECT_TRUE(capture.contains("Could not dismiss notification without request identifier"));
  // It makes no request, so it is not listed, but it is still delivered.
  EXPECT_TRUE(handler().presentedRequests().empty());
  EXPECT_EQ(handler().notificationCenter()->deliveredNotifications().size(), 1u);
}

// A failed approver tap must not cost the user the request: the failure is logged at each level
// and the notification stays, so it can be tapped again.
TEST_F(NotificationTest, ApproverTapFailsWhenTheProductPageCannotShow) {
  // Set before the tap, because the script reads the flag when the alert request arrives.
  serveProductPage = false;
  platform::log::Capture capture;
  handler().presentNotificationWithRequest(makeRequest("p", kRequestStatusPending, clock->calendarSeconds()), false);
  ASSERT_TRUE(waitUntil([&] { return lastPost("p").has_value(); }));
  ASSERT_TRUE(userActs("p", "tap"));
  ASSERT_TRUE(waitUntil([&] { return capture.contains("Failed to handle approver local notification. Error:"); }));
  EXPECT_TRUE(capture.contains("Could not present payload"));
  EXPECT_TRUE(capture.contains("Could not present request. Request:"));
  // Without a handle from the agent there is nothing to activate, so no activation may be sent.
  EXPECT_EQ(postsOf(kUIAgentKindRemoteAlertActivate), 0u);
  EXPECT_TRUE(handler().retrieveRequestWithIdentifier("p").has_value());
}

// Follows two notifications through the stored file: a restart keeps both in order, a clear
// removes one, and the clock expires the other.
TEST_F(NotificationTest, DeliveredNotificationsSurviveARestartAndExpireAfterThreeDays) {
  double now = clock->calendarSeconds();
  handler().presentNotificationWithRequest(makeRequest("a", kRequestStatusPending, now), false);
  handler().presentNotificationWithRequest(makeRequest("b", kRequestStatusApproved, now - 3600), true);
  ASSERT_TRUE(waitUntil([&] { return lastPost("a") && lastPost("b"); }));
  auto path = handler().notificationCenter()->storeFilePath();
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The file holds users' requests, so only its owner may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  handler().start();  // a new center over the kept file, as after a restart
  auto shown = handler().presentedRequests();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].identifier(), "a");
  EXPECT_EQ(shown[1].identifier(), "b");
  // The restarted center showed both again, so a tap still reaches it.
  ASSERT_TRUE(waitUntil([&] {
    size_t n = 0;
    for (const auto& r : agent.requests.items()) n += kindOf(r) == kUIAgentKindNotificationPost;
    // The two original posts and the two sent again after the restart make 4. Waiting for all of
    // them ensures that the action below can reach the new center.
    return n >= 4;
  }));
  // Clearing removes "b" for good, so the expiry checks below concern "a" alone.
  ASSERT_TRUE(userActs("b", "clear"));
  ASSERT_TRUE(waitUntil([&] { return handler().presentedRequests().size() == 1; }));

  // The limit is exact. "a" is dated now, so it is still listed at 259199 seconds and gone at
  // 259200.
  clock->setCalendarSeconds(now + 259200.0 - 1);
  EXPECT_EQ(handler().presentedRequests().size(), 1u);
  clock->setCalendarSeconds(now + 259200.0);
  EXPECT_TRUE(handler().presentedRequests().empty());
  // Starting again reads the stored file once more, and the expired notification must not come
  // back from it.
  handler().start();
  EXPECT_TRUE(handler().presentedRequests().empty());
}

// The center's folder comes out 0700 under a group-writable umask, and a
// link planted at its place (the folder above may be the group's) is
// refused: nothing is written through it and its target keeps its mode.
TEST_F(NotificationTest, TheCentersFolderIsPrivateAndALinkAtItsPlaceIsRefused) {
  const auto library = root.path() / "var/user/Library";
  // Under umask 002 a folder created with the usual 0777 would come out as 0775. Getting 0700
  // therefore shows that the center sets the mode itself.
  const mode_t saved = ::umask(002);
  auto center = YUNotificationCenter::forSourceIdentifier("com.example.private");
  ASSERT_NE(center, nullptr);
  YUNotificationRequest request;
  request.identifier = "first";
  center->addNotificationRequest(request, nullptr);
  ::umask(saved);
  struct stat st {};
  // Uses lstat so that a link to a folder would not pass for a real one.
  ASSERT_EQ(::lstat((library / "Alertry").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask also covers the set-id and sticky bits, so none of them may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // The link can be created only once nothing exists at that path, so the real folder goes first.
  std::filesystem::remove_all(library / "Alertry");
  const auto elsewhere = root.path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  ::chmod(elsewhere.c_str(), 0755);
  std::filesystem::create_directory_symlink(elsewhere, library / "Alertry");
  platform::log::Capture capture;
  // Asking for the center still succeeds with the link in place. The refusal shows only when a
  // notification has to be stored, as a log message.
  auto linked = YUNotificationCenter::forSourceIdentifier("com.example.linked");
  ASSERT_NE(linked, nullptr);
  linked->addNotificationRequest(request, nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  // stat is called on the target itself. An unchanged 0755 shows that the center did not tighten
  // the mode through the link as it does for its own folder.
  ASSERT_EQ(::stat(elsewhere.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // The link itself is left as it was, neither removed nor replaced by a folder.
  EXPECT_TRUE(std::filesystem::is_symlink(library / "Alertry"));
  EXPECT_TRUE(capture.contains("YUNotificationCenter: Could not keep delivered notifications"));
}

// Every name the center accepts can be kept: the longest (200 characters)
// is stored, a longer one is refused when the center is asked for.
TEST_F(NotificationTest, EverySourceNameTheCenterAcceptsCanBeKept) {
  // The limit of 200 is inclusive, and one character more gives a null pointer instead of a center
  // that could not store anything.
  EXPECT_EQ(YUNotificationCenter::forSourceIdentifier(std::string(201, 'n')), nullptr);
  auto center = YUNotificationCenter::forSourceIdentifier(std::string(200, 'n'));
  ASSERT_NE(center, nullptr);
  YUNotificationRequest request;
  request.identifier = "long";
  center->addNotificationRequest(request, nullptr);
  // Checks the file and not just the returned center, because a name can be accepted and still
  // prove too long for the file system when the store is written.
  EXPECT_TRUE(std::filesystem::exists(center->storeFilePath()));
}

}  // namespace
}  // namespace consentd
