// The request model: dictionary forms, text forms and the two mappings of
// a get-request-info reply.

#include <gtest/gtest.h>

#include "consentd/Daemon/Request.h"
#include "consentd/Daemon/RequestReplyMapping.h"
#include "consentd/Daemon/User.h"
#include "consentd/tests/TestSupport.h"
#include "platform/clock/Clock.h"
#include "platform/core/ValueCodec.h"

namespace consentd {
namespace {

using platform::Dictionary;
using platform::Value;
using testing::TempRoot;

Value json(const std::string& text) {
  auto decoded = platform::decodeJson(text);
  EXPECT_TRUE(decoded.ok()) << decoded.error;
  return decoded.value;
}

const RequestLocalizations kTexts("Approve", "Ann wants an app", "Decline", "Ann asks to buy");

Value localizationsForm() {
  return Value(Dictionary{{"approve", "Approve"}, {"body", "Ann wants an app"}, {"decline", "Decline"},
                          {"title", "Ann asks to buy"}});
}

TEST(RequestModelTest, FullRequestRoundTripsThroughItsDictionary) {
  Request request(800000000.25, "req-1", "123", kTexts, true, "Offer", URL::parse("https://example.com/preview.png"),
                  URL::parse("https://example.com/app/123"), kRequestStatusPending);
  Value form = request.compile();
  EXPECT_EQ(form["date"].dateValue(), 800000000.25);
  EXPECT_EQ(form["previewURL"].stringValue(), "https://example.com/preview.png");
  EXPECT_EQ(form["status"].int64Value(), -1);
  std::optional<Request> back = Request::initWithDictionary(form);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, request);
  // The form also survives the binary encoding that notifications carry.
  auto bytes = platform::encodeBinary(form);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(Request::initWithDictionary(platform::decodeBinary(bytes.bytes).value), request);
  EXPECT_EQ(request.description().rfind("<Request: {date = 2026-05-09 06:13:20 +0000; identifier = \"req-1\"", 0), 0u) << request.description();
}

TEST(RequestModelTest, MinimalDictionaryGivesDefaults) {
  Value minimal(Dictionary{{"date", Value::ofDate(1.0)}, {"identifier", "r"}, {"itemIdentifier", "9"},
                           {"localizations", localizationsForm()}});
  std::optional<Request> request = Request::initWithDictionary(minimal);
  ASSERT_TRUE(request.has_value());
  EXPECT_FALSE(request->isMocked());
  EXPECT_EQ(request->offerName(), std::nullopt);
  EXPECT_EQ(request->previewURL(), std::nullopt);
  EXPECT_EQ(request->productURL(), std::nullopt);
  EXPECT_EQ(request->status(), kRequestStatusUnknown);
  Value form = request->compile();
  EXPECT_EQ(form.size(), 6u);
  EXPECT_EQ(form["mocked"], Value(false));
  EXPECT_EQ(form["status"], Value(-2));
}

TEST(RequestModelTest, UnreadableDictionaries) {
  Value good(Dictionary{{"date", Value::ofDate(1.0)}, {"identifier", "r"}, {"itemIdentifier", "9"},
                        {"localizations", localizationsForm()}, {"status", 1}});
  struct Case {
    const char* name;
    std::function<void(Dictionary&)> change;
    bool readable;
  };
  std::vector<Case> cases = {
      {"unchanged", [](Dictionary&) {}, true},
      {"no date", [](Dictionary& d) { d.remove("date"); }, false},
      {"date as a number", [](Dictionary& d) { d.set("date", 1.0); }, false},
      {"identifier as a number", [](Dictionary& d) { d.set("identifier", 5); }, false},
      {"no item identifier", [](Dictionary& d) { d.remove("itemIdentifier"); }, false},
      {"localizations without title",
       [](Dictionary& d) {
         Value texts = localizationsForm();
         texts.mutableDictionary()->remove("title");
         d.set("localizations", texts);
       },
       false},
      {"localizations as a string", [](Dictionary& d) { d.set("localizations", "x"); }, false},
      {"preview URL that is no URL", [](Dictionary& d) { d.set("previewURL", "not a url"); }, true},
      {"status as a string", [](Dictionary& d) { d.set("status", "1"); }, true},
      {"mocked as a string", [](Dictionary& d) { d.set("mocked", "yes"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value changed = good;
    c.change(*changed.mutableDictionary());
    std::optional<Request> request = Request::initWithDictionary(changed);
    EXPECT_EQ(request.has_value(), c.readable);
  }
  Value badURL = good;
  badURL.set("previewURL", "not a url");
  EXPECT_EQ(Request::initWithDictionary(badURL)->previewURL(), std::nullopt);
  Value textStatus = good;
  textStatus.set("status", "1");
  EXPECT_EQ(Request::initWithDictionary(textStatus)->status(), kRequestStatusUnknown);
  Value textMocked = good;
  textMocked.set("mocked", "yes");
  EXPECT_FALSE(Request::initWithDictionary(textMocked)->isMocked());
}

TEST(RequestModelTest, UserFormsNeverShowSecrets) {
  User typed("42", "parent", "hunter2", std::nullopt);
  Value form = typed.compile();
  EXPECT_FALSE(form.dictionaryValue().contains("biometricsToken"));
  EXPECT_EQ(form["password"].stringValue(), "hunter2");
  EXPECT_EQ(User::initWithDictionary(form), typed);
  User tokened("42", "parent", std::nullopt, "tok-123");
  EXPECT_EQ(User::initWithDictionary(tokened.compile()), tokened);
  for (const User& user : {typed, tokened}) {
    std::string text = user.description();
    EXPECT_NE(text.find("\"42\""), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(text.find("tok-123"), std::string::npos);
  }
  EXPECT_EQ(User::initWithDictionary(Value(Dictionary{{"DSID", "42"}})), std::nullopt);
  EXPECT_EQ(User::initWithDictionary(Value(Dictionary{{"DSID", 42}, {"username", "p"}})), std::nullopt);
}

class ReplyMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.installStrings();
    root.writeBag(Value(Dictionary{{"countryCode", "US"}, {"language-tag", "en-US"}}));
    clock->setCalendarSeconds(800000000.0);
  }
  TempRoot root;
  platform::clock::ScopedManualClock clock;
};

TEST_F(ReplyMappingTest, ApproverMapping) {
  struct Case {
    const char* name;
    const char* reply;
    std::optional<std::string> productURL;  // when it maps
    std::optional<std::string> error;       // message of the 101 error
  };
  std::vector<Case> cases = {
      {"product type A with parent",
       R"({"requestInfo": {"requestString": "Ann wants it", "velmId": 123, "productType": "A",
           "salables": {"url": "https://s/child", "parentSalables": [{"url": "https://s/parent"}]}}})",
       "https://s/parent", std::nullopt},
      {"product type A without parents",
       R"({"requestInfo": {"requestString": "b", "velmId": 123, "productType": "A", "salables": {"url": "https://s/child"}}})",
       "https://s/child", std::nullopt},
      {"other product type ignores the parent",
       R"({"requestInfo": {"requestString": "b", "velmId": 123, "productType": "B",
           "salables": {"url": "https://s/child", "parentSalables": [{"url": "https://s/parent"}]}}})",
       "https://s/child", std::nullopt},
      {"no salables", R"({"requestInfo": {"requestString": "b", "velmId": 1}})", std::nullopt, std::nullopt},
      {"velmId as a string", R"({"requestInfo": {"requestString": "b", "velmId": "123"}})", std::nullopt,
       "Server response missing values"},
      {"no request string", R"({"requestInfo": {"velmId": 1}})", std::nullopt, "Server response missing values"},
      {"no request info", R"({})", std::nullopt, "Server response missing values"},
      {"array body", R"([])", std::nullopt, "Server response object is nil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto mapped = RequestReplyMapping::approverRequestFromResult(json(c.reply), "req-7");
    if (c.error) {
      ASSERT_FALSE(mapped.ok());
      EXPECT_EQ(mapped.error().code(), 101);
      EXPECT_EQ(mapped.error().title(), "Invalid Response");
      EXPECT_EQ(mapped.error().message(), *c.error);
      continue;
    }
    ASSERT_TRUE(mapped.ok()) << mapped.error().description();
    EXPECT_EQ(mapped->productURL() ? std::optional(mapped->productURL()->absoluteString()) : std::nullopt,
              c.productURL);
    EXPECT_EQ(mapped->identifier(), "req-7");
    EXPECT_EQ(mapped->status(), kRequestStatusPending);
    EXPECT_FALSE(mapped->isMocked());
    EXPECT_EQ(mapped->date(), 800000000.0);
  }
}

TEST_F(ReplyMappingTest, ApproverTextsComeFromTheReplyOrTheTable) {
  auto withButtons = RequestReplyMapping::approverRequestFromResult(
      json(R"({"requestInfo": {"requestString": "Ann wants Tiles", "velmId": 5, "approveButton": "Buy",
               "declineButton": "Nope", "requesterFirstName": "Ann", "previewURL": "https://p/x.png",
               "salables": {"lockupData": {"offerName": "Tiles Pro"}}}})"),
      "r");
  ASSERT_TRUE(withButtons.ok());
  EXPECT_EQ(withButtons->localizations(), RequestLocalizations("Buy", "Ann wants Tiles", "Nope", "Ann asks to buy"));
  EXPECT_EQ(withButtons->offerName(), "Tiles Pro");
  EXPECT_EQ(withButtons->previewURL()->absoluteString(), "https://p/x.png");
  EXPECT_EQ(withButtons->itemIdentifier(), "5");

  auto plain = RequestReplyMapping::approverRequestFromResult(
      json(R"({"requestInfo": {"requestString": "x", "velmId": 5, "previewURL": "not a url"}})"), "r");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->localizations().approve(), "Approve");
  EXPECT_EQ(plain->localizations().decline(), "Decline");
  EXPECT_EQ(plain->localizations().title(), " asks to buy");  // no first name
  EXPECT_EQ(plain->previewURL(), std::nullopt);
}

TEST_F(ReplyMappingTest, RequesterMappingReadsTheTextOfThePushStatus) {
  const char* reply = R"({"requestInfo": {"velmId": 77, "approverFirstName": "Bo",
                          "approvalString": "Bo said yes", "declinedString": "Bo said no"}})";
  struct Case {
    int64_t status;
    std::string body;
    std::string title;
  };
  std::vector<Case> cases = {
      {1, "Bo said yes", "Bo approved your request"},
      {0, "Bo said no", "Bo declined your request"},
      {5, "Bo said no", "Bo declined your request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    auto mapped = RequestReplyMapping::requesterRequestFromResult(json(reply), "req-8", c.status);
    ASSERT_TRUE(mapped.ok());
    EXPECT_EQ(mapped->localizations(), RequestLocalizations("Approve", c.body, "Decline", c.title));
    EXPECT_EQ(mapped->status(), c.status);
    EXPECT_EQ(mapped->itemIdentifier(), "77");
    EXPECT_EQ(mapped->offerName(), std::nullopt);
    EXPECT_EQ(mapped->productURL(), std::nullopt);
  }
  auto approvedOnly = RequestReplyMapping::requesterRequestFromResult(
      json(R"({"requestInfo": {"velmId": 77, "approvalString": "yes"}})"), "r", 0);
  ASSERT_FALSE(approvedOnly.ok());
  EXPECT_EQ(approvedOnly.error().message(), "Server response missing values");
  auto declinedOnly = RequestReplyMapping::requesterRequestFromResult(
      json(R"({"requestInfo": {"velmId": 77, "declinedString": "no"}})"), "r", 1);
  EXPECT_FALSE(declinedOnly.ok());
  auto notObject = RequestReplyMapping::requesterRequestFromResult(json("\"text\""), "r", 1);
  ASSERT_FALSE(notObject.ok());
  EXPECT_EQ(notObject.error().message(), "Server response object is nil");
}

}  // namespace
}  // namespace consentd
