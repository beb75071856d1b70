// The family-permission server calls, their reply checks and the URL
// session's rules, against the stand-in HTTPS server on loopback.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include "consentd/Daemon/FamilyPermissionService.h"
#include "consentd/Daemon/NodwellBag.h"
#include "consentd/Daemon/URLSession.h"
#include "consentd/Mercuvo/PVMEphemeralDefaults.h"
#include "consentd/Mercuvo/PVMErrors.h"
#include "consentd/tests/TestSupport.h"
#include "consentd/tools/StandInServer.h"
#include "platform/core/ValueCodec.h"
#include "platform/log/Log.h"

namespace consentd {
namespace {

using standin::Reply;
using standin::StandInServer;
using testing::ScriptedUIAgent;
using testing::TempRoot;

// The service calls put this name in front of their log lines, so the captured texts that begin
// with "ServerCallTest: " in the tests below must change together with it.
constexpr const char* kCaller = "ServerCallTest";
// In nanoseconds: 60 × 1,000,000,000. The stalled-server test uses the same unit, where
// 300'000'000 is 0.3 seconds.
constexpr uint64_t kMinute = 60'000'000'000;

// This user has a password and no token, the next one a token and no password, so the headers of a
// request show which credential was used. The log test searches for the same literals; a secret
// changed here but not there would make its search pass without checking anything.
const User kPasswordUser("1234567", "parent@example.com", "hunter2", std::nullopt);
const User kTokenUser("1234567", "parent@example.com", std::nullopt, "touch-token-xyz");

PVMAccount makeAccount(uint64_t DSID, std::string username, std::optional<std::string> authToken) {
  PVMAccount account;
  account.DSID = DSID;
  account.username = std::move(username);
  account.authToken = std::move(authToken);
  return account;
}

// Comparing decoded values keeps key order and spacing out of the body checks, while an extra or
// missing key still fails them. Text that does not decode is recorded as a failure, and the test
// goes on with whatever value the decoder left.
platform::Value json(const std::string& text) {
  auto decoded = platform::decodeJson(text);
  EXPECT_TRUE(decoded.ok()) << text;
  return decoded.value;
}

// Each test gets a root folder and a server of its own, but the URL session and the wait limits
// are shared by the whole process. SetUp therefore sets them again each time, which is why a test
// may clear the CA file or shorten a limit without putting it back. The HAR item limit is not
// among them, so the test that changes it has to restore it.
class ServerCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeBag(server.baseURL() + "/getRequestInfo", server.baseURL() + "/updateRequest");
    URLSession::sharedSession()->setCAFile(server.caFile());
    URLSession::sharedSession()->setTransferTimeout(kMinute);
    // The second value is the limit for the reply, the one the stalled-server test shortens. A
    // minute keeps the other tests clear of it.
    FamilyPermissionService::setWaitLimits(kMinute, kMinute);
  }

  // Both URLs are parameters so that a test can point one call at another server. The refused post
  // in CredentialsGoOnlyOverHttpsToHostsTheBagAllows relies on localhost not being named in this
  // bag.
  void writeBag(const std::string& infoURL, const std::string& updateURL) {
    root.writeBag(platform::Value(platform::Dictionary{
        {"countryCode", "US"},
        {"language-tag", "en-US"},
        {"familyPermissionGetRequestInfoSrv", infoURL},
        {"familyPermissionUpdateRequestSrv", updateURL},
        {"trustedDomains", platform::Array{".orvane.test"}},
    }));
  }

  // The X-QF headers a request carried, in order.
  static std::vector<std::pair<std::string, std::string>> qfHeaders(const standin::ReceivedRequest& request) {
    // Matches by prefix and keeps order and duplicates, so comparing the result with a list also
    // catches a surplus, missing or reordered credential header.
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& header : request.headers)
      if (header.first.rfind("X-QF-", 0) == 0) found.push_back(header);
    return found;
  }

  TempRoot root;
  StandInServer server;
};

TEST_F(ServerCallTest, GetRequestInfoPostsTheRequestIdentifier) {
  // The capture has to exist before the call whose lines it is to hold.
  platform::log::Capture capture;
  server.script("/getRequestInfo", Reply{200, R"({"requestInfo": {"requestString": "Buy?", "velmId": 42}})"});
  auto result = FamilyPermissionService::getRequestInfo(kCaller, "req-1");
  ASSERT_TRUE(result.ok()) << result.error().description();
  EXPECT_EQ(result->object["requestInfo"]["velmId"].int64Value(), 42);
  auto received = server.requestsFor("/getRequestInfo");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  // Equality with the whole dictionary also shows that nothing but the identifier is sent.
  EXPECT_EQ(json(received[0].body), platform::Value(platform::Dictionary{{"requestId", "req-1"}}));
  EXPECT_EQ(received[0].header("Content-Type"), "application/json");
  // An absent header becomes an empty string here, so it fails the search instead of being
  // dereferenced.
  EXPECT_NE(received[0].header("User-Agent").value_or("").find("(com.orvane."), std::string::npos);
  EXPECT_EQ(received[0].header("X-Pvm-Media-Type"), "wareport");
  EXPECT_TRUE(qfHeaders(received[0]).empty());
  EXPECT_TRUE(capture.contains("ServerCallTest: Encoded request successfully"));
  EXPECT_TRUE(capture.contains("ServerCallTest: Received server result"));
}

// The approval status on the wire runs opposite to the action: action 0 is sent as 1, and the
// other actions tried, 1, 2 and -7, are sent as 0. The user's token or password decides which set
// of headers goes along.
TEST_F(ServerCallTest, AnswersCarryTheUsersCredentialsAndTheApprovalStatus) {
  struct Case {
    const char* name;
    // When true, localApproveRequest is called. It takes no action, so the action in that row is
    // not used.
    bool inPerson;
    int64_t action;
    // Held by reference, so a row must name a user that outlives the table, as the constants above
    // do.
    const User& user;
    int64_t approvalStatus;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  // The order counts, since the lists are compared as they stand: the token comes before the DSID,
  // while the password in the next list comes after it.
  const std::vector<std::pair<std::string, std::string>> tokenHeaders = {
      {"X-QF-TouchToken", "touch-token-xyz"}, {"X-QF-DSID", "1234567"}, {"X-QF-Username", "parent@example.com"}};
  const std::vector<std::pair<std::string, std::string>> passwordHeaders = {
      {"X-QF-DSID", "1234567"}, {"X-QF-Password", "hunter2"}, {"X-QF-Username", "parent@example.com"}};
  std::vector<Case> cases = {
      {"approve with token", false, 0, kTokenUser, 1, tokenHeaders},
      {"approve with password", false, 0, kPasswordUser, 1, passwordHeaders},
      {"decline (1)", false, 1, kPasswordUser, 0, passwordHeaders},
      {"decline (2)", false, 2, kTokenUser, 0, tokenHeaders},
      {"decline (-7)", false, -7, kPasswordUser, 0, passwordHeaders},
      {"in person", true, 0, kPasswordUser, 1, passwordHeaders},
  };
  server.script("/updateRequest", Reply{200, R"({"status": 0})"});
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // A different identifier for each row ties the body checked below to this row's call and not
    // to an earlier one.
    std::string identifier = "req-" + std::to_string(i);
    auto result = c.inPerson ? FamilyPermissionService::localApproveRequest(kCaller, identifier, c.user)
                             : FamilyPermissionService::updateRequest(kCaller, identifier, c.action, c.user);
    ASSERT_TRUE(result.ok()) << result.error().description();
    EXPECT_EQ(FamilyPermissionService::checkUpdateReply(kCaller, result->object), std::nullopt);
    auto received = server.requestsFor("/updateRequest");
    // The server keeps the requests of earlier rows, so row i must bring the total to i + 1. This
    // shows that each call sends exactly one request, and makes back() the one just sent.
    ASSERT_EQ(received.size(), i + 1);
    EXPECT_EQ(json(received.back().body),
              platform::Value(platform::Dictionary{{"requestId", identifier}, {"approvalStatus", c.approvalStatus}}));
    EXPECT_EQ(qfHeaders(received.back()), c.headers);
  }
}

TEST_F(ServerCallTest, InPersonApprovalNeverSendsAToken) {
  server.script("/updateRequest", Reply{200, R"({"status": 0})"});
  // With both credentials present, the token's absence from the request is the call's choice and
  // not due to the user lacking one.
  User both("1", "name", "pw", "token");
  ASSERT_TRUE(FamilyPermissionService::localApproveRequest(kCaller, "r", both).ok());
  auto received = server.requestsFor("/updateRequest");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].header("X-QF-TouchToken"), std::nullopt);
  EXPECT_EQ(received[0].header("X-QF-Password"), "pw");
}

// Transport and content are judged apart: the call succeeds for each of these 200 replies, even an
// empty or unreadable one, and checkUpdateReply then decides what the body means.
TEST_F(ServerCallTest, UpdateReplyChecks) {
  struct Case {
    const char* body;
    std::optional<std::string> title;  // nullopt: success
    std::string message;
  };
  // Status and error number may be integers or integers written as text; a boolean, a fraction or
  // other text counts as missing. Status 0 succeeds at once. With another status the error number
  // decides: "1" with "3711" still succeeds, as 3709 and 3710 do, while 2 with "-4" gives a server
  // error quoting -4. A body that is not an object fails before the status is looked at.
  std::vector<Case> cases = {
      {R"({"status": 0})", std::nullopt, ""},
      {R"({"status": "0"})", std::nullopt, ""},
      {R"({"status": 0, "touchToken": "new"})", std::nullopt, ""},
      {R"({"status": 1, "errorNumber": 3709})", std::nullopt, ""},
      {R"({"status": 1, "errorNumber": 3710})", std::nullopt, ""},
      {R"({"status": "1", "errorNumber": "3711"})", std::nullopt, ""},
      {R"({"status": 1, "errorNumber": 3712})", "Server error", "Server response contains error. Error code: 3712"},
      {R"({"status": 2, "errorNumber": "-4"})", "Server error", "Server response contains error. Error code: -4"},
      {R"({"status": 5})", "Invalid response", "Server response does not contain error code"},
      {R"({"status": 5, "errorNumber": "x1"})", "Invalid response", "Server response does not contain error code"},
      {R"({})", "Invalid response", "Server response does not contain status code"},
      {R"({"status": "zero"})", "Invalid response", "Server response does not contain status code"},
      {R"({"status": true})", "Invalid response", "Server response does not contain status code"},
      {R"({"status": 0.5})", "Invalid response", "Server response does not contain status code"},
      {R"([{"status": 0}])", "Invalid response", "Server response object is nil"},
      {R"(not json at all)", "Invalid response", "Server response object is nil"},
      {R"()", "Invalid response", "Server response object is nil"},
  };
  platform::log::Capture capture;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // Scripting the same path again replaces the reply of the previous row.
    server.script("/updateRequest", Reply{200, c.body});
    auto result = FamilyPermissionService::updateRequest(kCaller, "req", 0, kPasswordUser);
    ASSERT_TRUE(result.ok()) << result.error().description();
    std::optional<KJError> error = FamilyPermissionService::checkUpdateReply(kCaller, result->object);
    if (!c.title) {
      // The description is evaluated only if the comparison fails, and then there is an error to
      // read it from.
      EXPECT_EQ(error, std::nullopt) << error->description();
      continue;
    }
    ASSERT_TRUE(error.has_value());
    // Errors of this check carry code 0, those of checkPostReply 101.
    EXPECT_EQ(error->code(), 0);
    EXPECT_EQ(error->title(), *c.title);
    EXPECT_EQ(error->message(), c.message);
  }
  // These totals follow from the table and change with its rows: three rows have status 0, four
  // have status 1, and of those four one each has 3709, 3710 and 3711. The rows with status 2 or 5
  // are not counted here.
  EXPECT_EQ(capture.count("ServerCallTest: Success status code"), 3u);
  EXPECT_EQ(capture.count("ServerCallTest: Error status code. Status code: 1"), 4u);
  EXPECT_EQ(capture.count("ServerCallTest: Request expired error code"), 1u);
  EXPECT_EQ(capture.count("ServerCallTest: Previously approved error code"), 1u);
  EXPECT_EQ(capture.count("ServerCallTest: Previously declined error code"), 1u);
}

// Stricter than the update check: the item must be a JSON number and the request identifier a
// string, and neither is converted from the other kind. As there, an unusable body leaves the call
// itself successful and is refused only by the check.
TEST_F(ServerCallTest, PostReplyChecks) {
  struct Case {
    const char* body;
    bool ok;
    const char* message;
  };
  std::vector<Case> cases = {
      {R"({"requestId": "new-1", "salableVelmId": 987654321})", true, ""},
      {R"({"requestId": "new-1", "salableVelmId": "987654321"})", false, "Server response missing needed keys"},
      {R"({"requestId": 5, "salableVelmId": 987654321})", false, "Server response missing needed keys"},
      {R"({"requestId": "new-1"})", false, "Server response missing needed keys"},
      {R"([1, 2])", false, "Server response object is nil"},
      {R"(<html>)", false, "Server response object is nil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server.script("/post", Reply{200, c.body});
    auto result = FamilyPermissionService::postRequest(kCaller, *URL::parse(server.baseURL() + "/post?item=1"),
                                                       makeAccount(1234567, "child", "auth-abc"));
    ASSERT_TRUE(result.ok()) << result.error().description();
    auto posted = FamilyPermissionService::checkPostReply(result->object);
    // Fatal, because the branches below read the value or the error, and only the expected one is
    // there.
    ASSERT_EQ(posted.ok(), c.ok);
    if (c.ok) {
      // The number from the reply is handed on as decimal text.
      EXPECT_EQ(posted->itemIdentifier, "987654321");
      EXPECT_EQ(posted->requestIdentifier, "new-1");
    } else {
      EXPECT_EQ(posted.error().code(), 101);
      EXPECT_EQ(posted.error().title(), "Invalid Response");
      EXPECT_EQ(posted.error().message(), c.message);
    }
  }
  // Requests are looked up by path without the query; the target checked below still has it.
  auto received = server.requestsFor("/post");
  ASSERT_FALSE(received.empty());
  // A post to the store is a GET with an empty body: what it asks for is in the URL, and the
  // account travels in the headers, its token as a bearer token and its DSID as decimal text.
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].target, "/post?item=1");
  EXPECT_EQ(received[0].body, "");
  EXPECT_EQ(received[0].header("Authorization"), "Bearer auth-abc");
  EXPECT_EQ(received[0].header("X-Pvm-DSID"), "1234567");
}

TEST_F(ServerCallTest, PostTurnsAnHttpURLIntoHttps) {
  server.script("/post", Reply{200, R"({"requestId": "n", "salableVelmId": 1})"});
  std::string url = server.baseURL();
  url.replace(0, 5, "http");  // https -> http
  // The port is unchanged and the server there speaks TLS, so the request can only be received if
  // the call switched the scheme back to https.
  auto result = FamilyPermissionService::postRequest(kCaller, *URL::parse(url + "/post"), makeAccount(1, "child", std::nullopt));
  ASSERT_TRUE(result.ok()) << result.error().description();
  EXPECT_EQ(server.requestsFor("/post").size(), 1u);
}

TEST_F(ServerCallTest, CredentialsGoOnlyOverHttpsToHostsTheBagAllows) {
  {
    SCOPED_TRACE("post to a host outside the bag");
    // Same port on the same machine, but under a host name the bag does not have, so it is the
    // name that gets the post refused.
    std::string url = "https://localhost:" + std::to_string(server.port()) + "/post";
    auto result = FamilyPermissionService::postRequest(kCaller, *URL::parse(url), makeAccount(1, "child", "t"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().domain(), kMercuvoErrorDomain);
    EXPECT_EQ(result.error().code(), kPVMErrorHostNotAllowed);
    // No connection at all means that the refusal came before anything, the token included, could
    // leave the process.
    EXPECT_EQ(server.connectionCount(), 0u);
  }
  {
    SCOPED_TRACE("password over plain http");
    StandInServer plain(StandInServer::Options{.tls = false});
    plain.script("/updateRequest", Reply{200, R"({"status": 0})"});
    // Only the update URL moves to the plain server. Unlike a post's http URL, which is turned
    // into https, an http URL from the bag is refused when a password would go with it.
    writeBag(server.baseURL() + "/getRequestInfo", plain.baseURL() + "/updateRequest");
    auto result = FamilyPermissionService::updateRequest(kCaller, "r", 0, kPasswordUser);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code(), kPVMErrorInsecureURL);
    EXPECT_EQ(plain.connectionCount(), 0u);
  }
}

TEST_F(ServerCallTest, RedirectsAreFollowedOnlyWithoutCredentials) {
  server.script("/updateRequest", Reply{302, "{}", {{"Location", "/moved"}}});
  server.script("/getRequestInfo", Reply{302, "{}", {{"Location", "/moved"}}});
  // One body serves both calls, so a followed redirect would succeed for either. The difference in
  // outcome comes from the credentials alone.
  server.script("/moved", Reply{200, R"({"status": 0, "requestInfo": {}})"});
  auto update = FamilyPermissionService::updateRequest(kCaller, "r", 0, kTokenUser);
  ASSERT_FALSE(update.ok());
  // The redirect that was not followed is reported as a failed HTTP status.
  EXPECT_EQ(update.error().code(), kPVMErrorHTTPStatus);
  EXPECT_TRUE(server.requestsFor("/moved").empty());

  auto info = FamilyPermissionService::getRequestInfo(kCaller, "r");
  ASSERT_TRUE(info.ok()) << info.error().description();
  // Exactly one, since the update before it never got here.
  EXPECT_EQ(server.requestsFor("/moved").size(), 1u);
}

TEST_F(ServerCallTest, ServerErrorsAndUntrustedCertificatesFailTheCall) {
  // The body alone would read as a success; the HTTP status takes precedence over it.
  server.script("/getRequestInfo", Reply{500, R"({"status": 0})"});
  auto failed = FamilyPermissionService::getRequestInfo(kCaller, "r");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code(), kPVMErrorHTTPStatus);

  URLSession::sharedSession()->setCAFile("");  // the system's anchors do not know the test certificate
  // The first call has already left a request on the server, so the count is compared with this
  // one. Requests are counted, not connections, because the client must connect to see the
  // certificate it rejects.
  size_t before = server.requests().size();
  auto untrusted = FamilyPermissionService::getRequestInfo(kCaller, "r");
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.error().code(), kPVMErrorNetwork);
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(ServerCallTest, StalledServerHitsTheReplyLimit) {
  // The last argument makes the server hold its reply back until releaseStalls.
  server.script("/updateRequest", Reply{200, R"({"status": 0})", {}, true});
  // Only the reply limit is cut, to 0.3 seconds. The transfer timeout stays at a minute, so it
  // cannot be what ends this call.
  FamilyPermissionService::setWaitLimits(kMinute, 300'000'000);
  auto result = FamilyPermissionService::updateRequest(kCaller, "r", 0, kPasswordUser);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().domain(), kMercuvoErrorDomain);
  EXPECT_EQ(result.error().code(), kPVMErrorTimedOut);
  // Shows that the request did reach the server, so the time ran out waiting for the answer and
  // not while connecting.
  EXPECT_TRUE(server.waitForRequests(1));
  server.releaseStalls();
}

TEST_F(ServerCallTest, BagProblemsFailTheCallBeforeAnyConnection) {
  struct Case {
    const char* name;
    platform::Value bag;
    int64_t code;
  };
  // A key that is absent, a key with an unusable value and a bag that is no dictionary each have
  // their own error code. Text that does not parse as a URL counts as a wrong type, just like the
  // number 5.
  std::vector<Case> cases = {
      {"no info URL", platform::Value(platform::Dictionary{{"countryCode", "US"}}), kPVMErrorBagKeyMissing},
      {"info URL is no URL",
       platform::Value(platform::Dictionary{{"familyPermissionGetRequestInfoSrv", "not a url"}}),
       kPVMErrorBagValueType},
      {"info URL is a number", platform::Value(platform::Dictionary{{"familyPermissionGetRequestInfoSrv", 5}}),
       kPVMErrorBagValueType},
      {"bag is an array", platform::Value(platform::Array{}), kPVMErrorBagUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bag is replaced between calls in one process, so the differing codes also show that an
    // earlier bag is not reused.
    root.writeBag(c.bag);
    auto result = FamilyPermissionService::getRequestInfo(kCaller, "r");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code(), c.code) << result.error().description();
  }
  // The bag is valid again, which leaves the file mode set next, writable by everyone, as the only
  // reason for the refusal.
  writeBag(server.baseURL() + "/getRequestInfo", server.baseURL() + "/updateRequest");
  ::chmod((root.path() / "var/db/mercuvo/bags/Nodwell-1.json").c_str(), 0666);
  auto untrusted = FamilyPermissionService::getRequestInfo(kCaller, "r");
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.error().code(), kPVMErrorBagUnavailable);
  // Covers the calls of the loop as well, since the server counts from its start.
  EXPECT_EQ(server.connectionCount(), 0u);
}

TEST_F(ServerCallTest, RequestLogIsBoundedAndNeverHoldsSecrets) {
  platform::log::Capture capture;
  server.script("/updateRequest", Reply{200, R"({"status": 0})"});
  server.script("/post", Reply{200, R"({"requestId": "n", "salableVelmId": 1})"});
  // The three calls send one secret each: the password, the touch token and the account's bearer
  // token. The post also has a query, which must not show up in the logged URL.
  ASSERT_TRUE(FamilyPermissionService::updateRequest(kCaller, "r", 0, kPasswordUser).ok());
  ASSERT_TRUE(FamilyPermissionService::updateRequest(kCaller, "r", 0, kTokenUser).ok());
  ASSERT_TRUE(FamilyPermissionService::postRequest(kCaller, *URL::parse(server.baseURL() + "/post?secret=q"),
                                                   makeAccount(1, "child", "auth-abc"))
                  .ok());
  auto entries = URLSession::sharedSession()->harLog().entries();
  // At least three and not exactly three: the session is shared, so entries of earlier tests may
  // still be in its log.
  ASSERT_GE(entries.size(), 3u);
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.url.find('?'), std::string::npos) << entry.url;
    for (const auto& [name, value] : entry.requestHeaders) {
      for (const char* secret : {"hunter2", "touch-token-xyz", "auth-abc"}) EXPECT_EQ(value.find(secret), std::string::npos) << name;
      // The header's name stays in the log and only its value is replaced, so an entry still tells
      // which kind of credential was sent.
      if (name == "X-QF-Password" || name == "X-QF-TouchToken" || name == "Authorization") {
        EXPECT_EQ(value, "<redacted>");
      }
    }
  }
  for (const auto& message : capture.messages())
    for (const char* secret : {"hunter2", "touch-token-xyz", "auth-abc"}) EXPECT_EQ(message.find(secret), std::string::npos) << message;

  // The limit lasts for the process: the next test (or a repeat) gets the old one back.
  const size_t limit = PVMEphemeralDefaults::harLoggingItemLimit();
  PVMEphemeralDefaults::setHARLoggingItemLimit(2);
  // The outcome is stored and asserted only after the limit is restored; a failing ASSERT here
  // would return from the test and leave the limit at 2 for the tests after it.
  const bool updated = FamilyPermissionService::updateRequest(kCaller, "r", 0, kPasswordUser).ok();
  const size_t kept = URLSession::sharedSession()->harLog().entries().size();
  PVMEphemeralDefaults::setHARLoggingItemLimit(limit);
  ASSERT_TRUE(updated);
  // The log held at least three entries before, so two are left only if older ones were dropped.
  EXPECT_EQ(kept, 2u);
}

TEST_F(ServerCallTest, ServerDialogIsShownBeforeTheCallFinishes) {
  platform::log::Capture capture;
  // The agent must be running before the call, which asks it to show the dialog and gets the
  // choice "0" back.
  ScriptedUIAgent agent([](const platform::Dictionary&) { return ScriptedUIAgent::choose("0"); });
  server.script("/updateRequest",
                Reply{200, R"({"status": 0, "dialog": {"title": "Heads up", "message": "Check this", "buttons": ["OK"]}})"});
  auto result = FamilyPermissionService::updateRequest(kCaller, "r", 0, kPasswordUser);
  ASSERT_TRUE(result.ok()) << result.error().description();
  // Read right after the call has returned, so the dialog's request must have come in while the
  // call was still going on.
  ASSERT_EQ(agent.requests.items().size(), 1u);
  const platform::Value request(agent.requests.items()[0]);
  EXPECT_EQ(request[kUIAgentPayloadKey]["title"].stringValue(), "Heads up");
  EXPECT_TRUE(capture.contains("URLSessionHandler: Handling dialog request: <PVMDialogRequest:"));
  // The dialog in the reply does not disturb its status.
  EXPECT_EQ(FamilyPermissionService::checkUpdateReply(kCaller, result->object), std::nullopt);
}

// consent-call makes one call from the command line.
TEST_F(ServerCallTest, ConsentCallToolMakesOneCall) {
  server.script("/getRequestInfo", Reply{200, R"({"requestInfo": {"velmId": 7}})"});
  server.script("/updateRequest", Reply{200, R"({"status": 1, "errorNumber": 3710})"});
  // LUMARO_BIN_DIR must be set, as a string cannot be built from a null pointer. The tool is a
  // separate process without this test's session settings, hence the CA file on its command line.
  std::string tool = std::string(std::getenv("LUMARO_BIN_DIR")) + "/consent-call --cafile " + server.caFile().string();
  // Appends the command's standard output to `output`, which is why the callers clear it between
  // runs, and gives the exit code. A command that could not be started or was ended by a signal
  // gives -1, which no exit code can equal.
  auto run = [](const std::string& command, std::string& output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    // fgets takes at most 511 characters at a time; a longer line arrives in pieces and is joined
    // again in `output`.
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int status = pipe ? ::pclose(pipe) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string output;
  EXPECT_EQ(run(tool + " get-request-info req-9 2>/dev/null", output), 0);
  EXPECT_NE(output.find("\"velmId\":7"), std::string::npos) << output;
  output.clear();
  // The exit status of a pipeline is that of its last command, here the tool. echo ends the
  // password with a newline, and the header checked below must not contain it.
  EXPECT_EQ(run("echo hunter2 | " + tool + " update req-9 1 --dsid 55 --username parent --password-stdin 2>/dev/null",
                output),
            0);
  // The scripted reply has status 1, but with error number 3710 the check still counts it as
  // success.
  EXPECT_NE(output.find("check: success"), std::string::npos) << output;
  auto received = server.requestsFor("/updateRequest");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].header("X-QF-Password"), "hunter2");
  // Action 1 declines, so it is sent as approval status 0, as in the direct calls.
  EXPECT_EQ(json(received[0].body)["approvalStatus"].int64Value(), 0);
  output.clear();
  // Without a user and a password the tool makes no successful call and exits with 64.
  EXPECT_EQ(run(tool + " update req-9 1 2>/dev/null", output), 64);
}

}  // namespace
}  // namespace consentd
