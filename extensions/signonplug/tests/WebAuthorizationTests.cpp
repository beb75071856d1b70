#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/signonplug/Platform/Credmesh.h"
#include "extensions/signonplug/RYWebAuthorizationController.h"
#include "extensions/signonplug/SignonplugViewController.h"
#include "platform/core/ValueCodec.h"
#include "platform/log/Log.h"

using namespace signonplug;
using platform::Dictionary;
using platform::Value;
using Kind = UQExtensionAuthorizationRequest::Ending::Kind;

namespace {

constexpr const char* kBase = "https://auth.orvane.com/authorize?";
constexpr const char* kRequired = "client_id=com.example.web&redirect_uri=https%3A%2F%2Fexample.net%2Fcb&response_type=code";
constexpr const char* kOrigin = "https://www.example.net/login";

RYCredential credential() {
  RYCredential c;
  c.identityToken = platform::Bytes{'i', 'd', '.', 't', 'o', 'k'};
  c.authorizationCode = platform::Bytes{'c', 'o', 'd', 'e', '7'};
  c.userInformation = {"user@example.net", "Ada", "Lovelace"};
  return c;
}

class WebAuthorization : public ::testing::Test {
 protected:
  void SetUp() override {
    CredmeshScript::reset();
    script([](CredmeshScript& s) {
      s.credential = credential();
      s.primaryApplications.set("com.example.web",
                                Dictionary{{"client_id", "com.example.app"}, {"client_name", "Example"}});
    });
  }
  template <class F>
  void script(F change) {
    std::lock_guard lock(CredmeshScript::scriptMutex());
    change(CredmeshScript::shared());
  }
  CredmeshScript recorded() {
    std::lock_guard lock(CredmeshScript::scriptMutex());
    return CredmeshScript::shared();
  }

  // Runs one request to its end and returns its endings.
  std::vector<UQExtensionAuthorizationRequest::Ending> run(const std::string& query,
                                                           std::optional<std::string> origin = kOrigin) {
    Dictionary options;
    if (origin) options.set(UQAuthorizationOptionInitiatorOrigin, *origin);
    auto request = std::make_shared<UQExtensionAuthorizationRequest>(kBase + query, options, "com.orvane.browser");
    controller.beginAuthorizationWithRequest(request);
    EXPECT_TRUE(request->waitForEnding(30000));
    return request->endings();
  }

  // The JSON that the page carries.
  static Value pageData(const std::string& page) {
    const std::string start = "const credmeshData = ";
    const size_t from = page.find(start);
    const size_t to = page.find(";\n", from);
    if (from == std::string::npos || to == std::string::npos) return {};
    auto decoded = platform::decodeJson(page.substr(from + start.size(), to - from - start.size()));
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    return decoded.value;
  }

  RYWebAuthorizationController controller;
};

}  // namespace

TEST_F(WebAuthorization, QueryParsingReadsPlusAsSpaceAndLaterItemsWin) {
  struct Case {
    std::string query;
    Dictionary expected;
  };
  const std::vector<Case> cases = {
      {"scope=a+b", {{"scope", "a b"}}},
      {"scope=a%2Bb", {{"scope", "a+b"}}},
      {"state=1&state=2", {{"state", "2"}}},
      {"state=1&state", {}},
      {"nonce=&x=%41", {{"nonce", ""}, {"x", "A"}}},
      {"bad=%zz&ok=1", {{"ok", "1"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(controller._parseURLQueryParams(std::string(kBase) + c.query + "#frag"), c.expected);
  }
  EXPECT_TRUE(controller._parseURLQueryParams("not a url").empty());
}

TEST_F(WebAuthorization, ScopesSplitAtEverySingleSpace) {
  const std::string two = "email name", doubled = "a  b", empty;
  EXPECT_EQ(controller._requestedScopesFromString(&two), (std::vector<std::string>{"email", "name"}));
  EXPECT_EQ(controller._requestedScopesFromString(&doubled), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(controller._requestedScopesFromString(&empty).empty());
  EXPECT_TRUE(controller._requestedScopesFromString(nullptr).empty());
}

TEST_F(WebAuthorization, ParametersThatFailValidationLeaveTheRequestUnhandled) {
  struct Case {
    std::string query;
    std::optional<std::string> origin;
    bool handled;
    std::string log;
  };
  const std::string required = kRequired;
  const std::vector<Case> cases = {
      {required, std::nullopt, false, "Request parameters are missing 'originURL'. Unable to proceed."},
      {"originURL=https%3A%2F%2Fexample.net&" + required, std::nullopt, false,
       "Request parameters are missing 'originURL'. Unable to proceed."},
      {"redirect_uri=x&response_type=code", kOrigin, false, "missing 'client_id'"},
      {"client_id=c&response_type=code", kOrigin, false, "missing 'redirect_uri'"},
      {"client_id=c&redirect_uri=x", kOrigin, false, "missing 'response_type'"},
      {required + "&scope=email", kOrigin, false, "unsupported response_mode '"},
      {required + "&scope=email&response_mode=query", kOrigin, false, "unsupported response_mode '"},
      {required + "&scope=email&response_mode=form_post&frame_id=f", kOrigin, true, ""},
      {required + "&scope=email+name&response_mode=web_message", kOrigin, true,
       "Request parameters are missing 'frame_id'. Response data will be insufficient. "},
      {required + "&scope=&response_mode=query", kOrigin, true, ""},
      {required, kOrigin, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    platform::log::Capture capture;
    auto endings = run(c.query, c.origin);
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].kind, c.handled ? Kind::HTTPResponse : Kind::DoNotHandle);
    if (!c.log.empty()) {
      EXPECT_TRUE(capture.contains(c.log));
    }
    EXPECT_EQ(capture.contains("Authorization request not handled."), !c.handled);
  }
}

TEST_F(WebAuthorization, SuccessfulSignInAnswersThePageWithTheResult) {
  platform::log::Capture capture;
  auto endings = run(std::string(kRequired) +
                     "&originURL=https%3A%2F%2Fsignin.orvane.com&scope=email+name&response_mode=web_message"
                     "&state=s1&nonce=n1&frame_id=f1");
  ASSERT_EQ(endings.size(), 1u);
  ASSERT_EQ(endings[0].kind, Kind::HTTPResponse);
  const auto& response = *endings[0].response;
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(response.url.rfind(kBase, 0), 0u);
  EXPECT_FALSE(response.httpVersion);
  EXPECT_EQ(response.header("content-type"), "text/html; charset=utf-8");

  const Value expected = Dictionary{
      {"response_mode", "web_message"},
      {"redirect_uri", "https://example.net/cb"},
      {"event", "SignwayTakeoverDidComplete"},
      {"authorization", Dictionary{{"id_token", "id.tok"}, {"grant_code", "code7"}, {"state", "s1"}}},
      {"user", Dictionary{{"email", "user@example.net"},
                          {"name", Dictionary{{"firstName", "Ada"}, {"lastName", "Lovelace"}}}}}};
  EXPECT_EQ(pageData(endings[0].body), expected);

  const auto s = recorded();
  ASSERT_EQ(s.performedContexts.size(), 1u);
  const auto& context = s.performedContexts[0];
  EXPECT_TRUE(context._shouldForceUI);
  EXPECT_TRUE(context._isWebLogin);
  EXPECT_FALSE(context._isFirstPartyLogin);  // the query's origin counts for nothing
  EXPECT_EQ(context._callerBundleID, "com.orvane.browser");
  EXPECT_EQ(context._proxiedClientServiceID, "com.example.web");
  EXPECT_EQ(context._proxiedClientBundleID, "com.example.app");
  EXPECT_EQ(context._proxiedClientAppName, "Example");
  EXPECT_EQ(context._iconSize, (RYIconSize{180, 180}));
  EXPECT_EQ(context._iconScale, 3.0);
  EXPECT_FALSE(context._iconName);
  const auto& request = *context.authorizationRequest;
  EXPECT_EQ(request.clientID, "com.example.web");
  EXPECT_EQ(request.requestedScopes, (std::vector<std::string>{"email", "name"}));
  EXPECT_EQ(request.credmeshAccount, s.primaryAccount);
  EXPECT_EQ(request.appProvidedData,
            (Dictionary{{"originURL", kOrigin}, {"frame_id", "f1"}, {"redirect_uri", "https://example.net/cb"},
                        {"response_mode", "web_message"}, {"response_type", "code"}, {"state", "s1"},
                        {"nonce", "n1"}}));
  EXPECT_TRUE(capture.contains("Authorization Succeded with credential: "));
}

TEST_F(WebAuthorization, NoTokenOrCodeReachesTheLogEvenWithPrivateDataOn) {
  platform::log::setPrivateDataEnabled(true);
  platform::log::setStderrEnabled(false);
  platform::log::Capture capture;
  auto endings = run(kRequired);
  platform::log::setPrivateDataEnabled(false);
  platform::log::setStderrEnabled(true);
  ASSERT_EQ(endings.at(0).kind, Kind::HTTPResponse);
  ASSERT_FALSE(capture.messages().empty());
  for (const auto& message : capture.messages()) {
    EXPECT_EQ(message.find("id.tok"), std::string::npos) << message;
    EXPECT_EQ(message.find("code7"), std::string::npos) << message;
  }
}

TEST_F(WebAuthorization, FirstPartyOriginsGetTheirIcon) {
  struct Case {
    std::string origin;
    bool firstParty;
    std::string icon;
  };
  const std::vector<Case> cases = {
      {"https://signin.orvane.com", true, "OrvaneLogo"},
      {"https://music.pelloc.com/x", true, "PellocLogo"},
      {"http://signin.orvane.com", false, ""},
      {"https://orvane.com.example.net", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    CredmeshScript::reset();
    SetUp();
    ASSERT_EQ(run(kRequired, c.origin).at(0).kind, Kind::HTTPResponse);
    const auto context = recorded().performedContexts.at(0);
    EXPECT_EQ(context._isFirstPartyLogin, c.firstParty);
    EXPECT_EQ(context._iconName.value_or(""), c.icon);
    EXPECT_EQ(context._iconSize.has_value(), !c.firstParty);
  }
}

TEST_F(WebAuthorization, ResponseLeavesOutWhatIsMissing) {
  struct Case {
    std::string name;
    RYCredential credential;
    Dictionary parameters;
    Value authorization;
    Value user;
  };
  RYCredential givenOnly;
  givenOnly.userInformation.givenName = "Ada";
  RYCredential notUtf8;
  notUtf8.identityToken = platform::Bytes{0xff, 0xfe};
  const std::vector<Case> cases = {
      {"empty", {}, {}, Value::emptyDictionary(), Value::emptyDictionary()},
      {"given name only", givenOnly, {{"state", "s"}}, Dictionary{{"state", "s"}},
       Dictionary{{"name", Dictionary{{"firstName", "Ada"}, {"lastName", ""}}}}},
      {"token not text", notUtf8, {}, Value::emptyDictionary(), Value::emptyDictionary()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value response = controller._responseDictWithCredential(c.credential, c.parameters);
    EXPECT_FALSE(response.find("response_mode"));
    EXPECT_FALSE(response.find("redirect_uri"));
    EXPECT_EQ(response["event"], Value("SignwayTakeoverDidComplete"));
    EXPECT_EQ(response["authorization"], c.authorization);
    EXPECT_EQ(response["user"], c.user);
  }
}

TEST_F(WebAuthorization, RequestValuesCannotBreakOutOfTheScript) {
  const std::string hostile = "</script><script>alert(1)</script>&\xE2\x80\xA8{{%-- CREDMESH_DATA --%}}";
  std::string query = std::string(kRequired) + "&state=";
  for (unsigned char c : hostile) {
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    query += escaped;
  }
  auto endings = run(query);
  ASSERT_EQ(endings.at(0).kind, Kind::HTTPResponse);
  const std::string& page = endings[0].body;
  EXPECT_EQ(page.find("</script><script>"), std::string::npos);
  EXPECT_EQ(page.find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_EQ(page.find("alert(1)</script>"), std::string::npos);
  EXPECT_EQ(pageData(page)["authorization"]["state"], Value(hostile));

  EXPECT_EQ(RYWebAuthorizationController::fillTemplate("a{{%-- CREDMESH_DATA --%}}b{{%-- CREDMESH_DATA --%}}",
                                                       "{{%-- CREDMESH_DATA --%}}"),
            "a{{%-- CREDMESH_DATA --%}}b{{%-- CREDMESH_DATA --%}}");
  EXPECT_EQ(RYWebAuthorizationController::fillTemplate("x{{%-- CREDMESH_DATA --%}}y", "1"), "x1y");
}

TEST_F(WebAuthorization, FailuresEndTheRequestOnce) {
  struct Case {
    std::string name;
    std::function<void(CredmeshScript&)> change;
    std::string origin;
    Kind kind;
    int64_t code;
    std::string log;
  };
  const QNError cancel = ry_errorWithCode(RYErrorUserCanceled);
  const QNError refused{"com.orvane.validator", 12, "not allowed"};
  const QNError failed{RYErrorDomain, -7075, "server"};
  const std::vector<Case> cases = {
      {"validator refuses", [&](CredmeshScript& s) { s.validatorError = refused; }, kOrigin, Kind::Error, 12,
       "Web authorization controller NOT permitted to perform credential request with error: "},
      {"authorization fails", [&](CredmeshScript& s) { s.authorizationError = failed; }, kOrigin, Kind::Error, -7075,
       "Authorization failed with error: "},
      {"user cancels", [&](CredmeshScript& s) { s.authorizationError = cancel; }, kOrigin, Kind::Cancel, 0,
       "Authorization cancelled by user."},
      {"user cancels a first-party sign-in", [&](CredmeshScript& s) { s.authorizationError = cancel; },
       "https://orvane.com", Kind::Error, RYErrorUserCanceled, "Authorization failed with error: "},
      {"no template", [](CredmeshScript& s) { s.responseTemplate.reset(); }, kOrigin, Kind::Error, -7029,
       "Missing resource template for authorization response body."},
      {"late template", [](CredmeshScript& s) { s.templateAfterAuthorization = true; }, kOrigin, Kind::HTTPResponse, 0,
       "Authorization Succeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    script(c.change);
    platform::log::Capture capture;
    auto endings = run(kRequired, c.origin);
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].kind, c.kind);
    if (c.kind == Kind::Error) {
      EXPECT_EQ(endings[0].error->code, c.code);
    }
    EXPECT_TRUE(capture.contains(c.log));
  }
  // The validator's refusal stops before the authorization.
  SetUp();
  script([&](CredmeshScript& s) { s.validatorError = refused; });
  run(kRequired);
  EXPECT_TRUE(recorded().performedContexts.empty());
}

TEST_F(WebAuthorization, ResultWithoutAJsonFormEndsWithAnError) {
  Value deep = Value::emptyArray();
  for (int i = 0; i < 200; ++i) deep = Value(platform::Array{deep});
  const struct {
    std::string name;
    Value state;
  } cases[] = {{"invalid UTF-8", Value(std::string("\xff\xfe"))}, {"nested too deep", deep}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = std::make_shared<UQExtensionAuthorizationRequest>(kBase + std::string(kRequired),
                                                                     Dictionary{}, "com.orvane.browser");
    platform::log::Capture capture;
    controller._sendAuthorizationResponseToRequest(request, defaultAuthorizeHTMLResponseTemplate(),
                                                   credential(), Dictionary{{"state", c.state}});
    auto endings = request->endings();
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].kind, Kind::Error);
    ASSERT_TRUE(endings[0].error);
    EXPECT_EQ(endings[0].error->code, RYErrorResponseNotEncodable);
    EXPECT_TRUE(capture.contains("Unable to encode the authorization response as JSON."));
  }
}

TEST_F(WebAuthorization, WithoutPrimaryAppTheNameComesFromTheOrigin) {
  script([](CredmeshScript& s) { s.primaryApplications.clear(); });
  platform::log::Capture capture;
  ASSERT_EQ(run(kRequired).at(0).kind, Kind::HTTPResponse);
  const auto context = recorded().performedContexts.at(0);
  EXPECT_FALSE(context._proxiedClientBundleID);
  EXPECT_EQ(context._proxiedClientAppName, "example.net");
  EXPECT_TRUE(capture.contains("Unable to fetch Primary Bundle ID for service id: "));
}

TEST_F(WebAuthorization, TestModeCyclesThroughTheTestApps) {
  script([](CredmeshScript& s) { s.autocycleApps = 1; });
  std::vector<std::pair<std::string, std::string>> seen;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(run(kRequired).at(0).kind, Kind::HTTPResponse);
    const auto context = recorded().performedContexts.back();
    seen.emplace_back(context._proxiedClientBundleID.value_or(""), context._proxiedClientAppName.value_or(""));
  }
  // The rotation counters live for the process and other tests step them
  // (each its own), so each rotation is checked from wherever it stands:
  // the order and the wrap are what hold.
  const std::vector<std::string> bundles{"com.pinewood.notes.app", "org.harbortransit.rider",
                                         "com.tidepool.mobile.app", "com.tidepool.mobile.beta"};
  const std::vector<std::string> names{"Pinewood Notes", "Harbor Transit", "Tidepool", "Tidepool"};
  auto followsFrom = [&](const std::vector<std::string>& rotation, bool bundle) {
    for (size_t from = 0; from < rotation.size(); ++from) {
      bool follows = true;
      for (size_t i = 0; i < seen.size(); ++i)
        follows = follows && (bundle ? seen[i].first : seen[i].second) == rotation[(from + i) % rotation.size()];
      if (follows) return true;
    }
    return false;
  };
  EXPECT_TRUE(followsFrom(bundles, true)) << seen[0].first << " ... " << seen[4].first;
  EXPECT_TRUE(followsFrom(names, false)) << seen[0].second << " ... " << seen[4].second;
  EXPECT_TRUE(recorded().primaryInfoQueries.empty());
}

TEST(SignonplugViewController, ForwardsRequestsAndOnlyLogsCancellation) {
  CredmeshScript::reset();
  SignonplugViewController controller;
  controller.viewDidLoad();
  EXPECT_TRUE(controller.viewBackgroundIsClear());
  platform::log::Capture capture;
  auto request = std::make_shared<UQExtensionAuthorizationRequest>(std::string(kBase) + kRequired, Dictionary{}, "c");
  controller.cancelAuthorizationWithRequest(request);
  EXPECT_TRUE(capture.contains("SignonplugViewController cancelAuthorizationWithRequest called"));
  EXPECT_TRUE(request->endings().empty());
  controller.beginAuthorizationWithRequest(request);
  ASSERT_TRUE(request->waitForEnding(30000));
  EXPECT_EQ(request->endings().at(0).kind, Kind::DoNotHandle);  // no initiator origin
}

TEST_F(WebAuthorization, TokensThatAreNotTextEndWithAnError) {
  const struct {
    const char* name;
    bool badToken;
  } cases[] = {{"id_token", true}, {"grant code", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RYCredential bad = credential();
    (c.badToken ? bad.identityToken : bad.authorizationCode) = platform::Bytes{'i', 0xff, 0xfe};
    auto request = std::make_shared<UQExtensionAuthorizationRequest>(kBase + std::string(kRequired), Dictionary{},
                                                                     "com.orvane.browser");
    controller._sendAuthorizationResponseToRequest(request, defaultAuthorizeHTMLResponseTemplate(), bad, Dictionary{});
    auto endings = request->endings();
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0].kind, Kind::Error);
    ASSERT_TRUE(endings[0].error);
    EXPECT_EQ(endings[0].error->code, RYErrorCredentialNotText);
  }
}

TEST_F(WebAuthorization, OnlyHttpsOrLoopbackRedirectsGetTheTokens) {
  const struct {
    const char* redirect;  // percent-encoded
    bool accepted;
  } cases[] = {
      {"https%3A%2F%2Fexample.net%2Fcb", true},
      {"http%3A%2F%2F127.0.0.1%3A8080%2Fcb", true},
      {"http%3A%2F%2Flocalhost%2Fcb", true},
      {"http%3A%2F%2F%5B%3A%3A1%5D%3A9%2Fcb", true},
      {"http%3A%2F%2Fexample.net%2Fcb", false},
      {"http%3A%2F%2F127.0.0.1.example.net%2Fcb", false},
      {"http%3A%2F%2F127.1%2Fcb", false},
      {"http%3A%2F%2Fexample.net%5C%40127.0.0.1%2Fcb", false},
      {"http%3A%2F%2Fme%40127.0.0.1%2Fcb", false},
      {"http%3A%2F%2F127.0.0.1%3Ax%2Fcb", false},
      {"javascript%3Aalert(document.body)", false},
      {"javascript%3A%2F%2Fexample.net%2F%250aalert(1)", false},
      {"data%3Atext%2Fhtml%2Cx", false},
      {"myapp%3A%2F%2Fcb", false},
      {"https%3A%2F%2F%2Fcb", false},
      {"x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirect);
    auto endings = run(std::string("client_id=com.example.web&response_type=code&redirect_uri=") + c.redirect);
    ASSERT_EQ(endings.size(), 1u);
    if (c.accepted) {
      EXPECT_EQ(endings[0].kind, Kind::HTTPResponse);
    } else {
      EXPECT_EQ(endings[0].kind, Kind::Error);
      ASSERT_TRUE(endings[0].error);
      EXPECT_EQ(endings[0].error->code, RYErrorRedirectNotAllowed);
    }
  }
  EXPECT_EQ(recorded().performedContexts.size(), 4u);
}
