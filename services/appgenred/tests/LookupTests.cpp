// The store lookup in passes, against a fake store on loopback; the
// installed-app map; reply parsing and reachability.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "services/appgenred/Categories_Service.h"
#include "services/appgenred/ServiceDelegate.h"
#include "services/appgenred/ZHNetworkReachability.h"
#include "services/appgenred/ZHWareportSearch.h"
#include "services/appgenred/tests/FakeStoreServer.h"
#include "services/appgenred/tests/TestRoot.h"

namespace {

using namespace appgenred::testing;
using platform::Array;
using platform::Dictionary;
using platform::Value;

// Both fields can be set at once: a failed pass yields an error along with the entries other
// passes found, an unreachable network yields an error alone, and a clean lookup yields a
// dictionary alone.
struct LookupResult {
  std::optional<zh::ZHError> error;
  std::optional<Dictionary> dictionary;
};

// Turns the callback interface into a return value. This works because the callback is expected to
// run exactly once, before lookupWareportUsing returns; the lambda writes to locals by reference,
// so a later call would touch variables that are gone.
LookupResult lookup(const std::vector<std::string>& ids, int64_t platform,
                    std::optional<std::string> caller = std::nullopt) {
  LookupResult result;
  bool called = false;
  Categories_Service::lookupWareportUsing(ids, platform, caller,
                                          [&](const auto& error, const auto& dictionary) {
                                            // Checked before the assignment, so a second callback
                                            // is reported even though it would overwrite the first
                                            // result.
                                            EXPECT_FALSE(called);
                                            called = true;
                                            result = {error, dictionary};
                                          });
  EXPECT_TRUE(called);
  return result;
}

// The expected value for an app without parent or counterparts: the category comes first, then the
// app's own identifier.
Value entry(const char* category, const std::string& id) { return Value(Array{Value(category), Value(id)}); }

// Each row gives a bundle identifier, the single entity it is listed under, and its genres as
// strings. The tablet app has two genres and is expected as Education, so its result follows 6017,
// the first, and not 6000.
const std::vector<CatalogueApp> kCatalogue = {
    {"com.example.phone", "software", {"6014"}},
    {"com.example.tablet", "tavloSoftware", {"6017", "6000"}},
    {"com.example.desk", "dunboxSoftware", {"12006"}},
    {"com.example.tv", "tvSoftware", {"6016"}},
    {"com.example.unmapped", "software", {"6019"}},
    {"com.example.deskgenre", "software", {"12018"}},
    {"com.example.nogenre", "software", {}},
};

// Runs each case against a new root and a new store, so the recorded requests belong to that case
// alone. It checks both the entries returned and the price in requests.
TEST(WareportLookup, PassesAndTheirRequests) {
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    int64_t platform;
    // The length of this list is also the expected number of requests. For the phone and desk
    // apps, the first pass finds the phone app, the second finds the desk app, and no television
    // request follows because nothing is left to find.
    std::vector<std::string> entities;  // of each request, in order
    Dictionary expected;
  };
  // The platform picks the pass to start with, and passes end once the store has returned a record
  // for each id. A record counts as found even if its genres give no category: the unmapped and
  // genreless apps yield no entry, yet cause no second request. The empty list shows that the
  // first pass is made without checking whether there is anything to ask.
  std::vector<Case> cases = {
      {"all found in the first pass", {"com.example.phone", "com.example.tablet"}, zh::ZHOSPlatformLumaro,
       {"software,tavloSoftware"},
       {{"com.example.phone", entry(zh::ZHCategoryIdentifierGames, "com.example.phone")},
        {"com.example.tablet", entry(zh::ZHCategoryIdentifierEducation, "com.example.tablet")}}},
      {"found only in the desktop pass costs two", {"com.example.phone", "com.example.desk"}, zh::ZHOSPlatformBandora,
       {"software,tavloSoftware", "dunboxSoftware"},
       {{"com.example.phone", entry(zh::ZHCategoryIdentifierGames, "com.example.phone")},
        {"com.example.desk", entry(zh::ZHCategoryIdentifierGames, "com.example.desk")}}},
      {"television pass", {"com.example.tv"}, zh::ZHOSPlatformLumaro,
       {"software,tavloSoftware", "dunboxSoftware", "tvSoftware"},
       {{"com.example.tv", entry(zh::ZHCategoryIdentifierEntertainment, "com.example.tv")}}},
      {"unknown id costs three and gives nothing", {"com.example.nobody"}, zh::ZHOSPlatformLumaro,
       {"software,tavloSoftware", "dunboxSoftware", "tvSoftware"}, {}},
      {"desktop platform starts with the desktop store", {"com.example.desk"}, zh::ZHOSPlatformDunmere,
       {"dunboxSoftware"}, {{"com.example.desk", entry(zh::ZHCategoryIdentifierGames, "com.example.desk")}}},
      {"set-top platform starts with the television store", {"com.example.tv"}, zh::ZHOSPlatformQuintor,
       {"tvSoftware"}, {{"com.example.tv", entry(zh::ZHCategoryIdentifierEntertainment, "com.example.tv")}}},
      {"unknown platform asks every family", {"com.example.phone"}, 99, {"software,tavloSoftware"},
       {{"com.example.phone", entry(zh::ZHCategoryIdentifierGames, "com.example.phone")}}},
      {"unmapped and missing genres add nothing; desktop genre map is the fallback",
       {"com.example.unmapped", "com.example.deskgenre", "com.example.nogenre"}, zh::ZHOSPlatformLumaro,
       {"software,tavloSoftware"},
       {{"com.example.deskgenre", entry(zh::ZHCategoryIdentifierTravel, "com.example.deskgenre")}}},
      {"empty list makes one request", {}, zh::ZHOSPlatformLumaro, {"software,tavloSoftware"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    FakeStoreServer store([](const StoreRequest& r) { return catalogueAnswer(kCatalogue, r); });
    root.setStore(store.baseURL());
    auto result = lookup(c.ids, c.platform);
    // An id that no store knows is not an error. The dictionary is still present, though it may be
    // empty.
    EXPECT_FALSE(result.error);
    ASSERT_TRUE(result.dictionary);
    EXPECT_EQ(*result.dictionary, c.expected);
    auto requests = store.requests();
    // Fatal on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(requests.size(), c.entities.size());
    for (size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].path, "/lookup");
      EXPECT_EQ(requests[i].query["entity"], c.entities[i]);
      EXPECT_EQ(requests[i].query["media"], "software");
      // The test fixes no particular country, only that one is sent.
      EXPECT_FALSE(requests[i].query["country"].empty());
    }
    if (c.ids.empty()) {
      EXPECT_EQ(requests[0].query.at("bundleId"), "");
    }
  }
}

// Looks at the id list each pass sends, with one app for each family and one id given twice.
TEST(WareportLookup, LaterPassesAskForWhatIsMissing) {
  TestRoot root;
  FakeStoreServer store([](const StoreRequest& r) { return catalogueAnswer(kCatalogue, r); });
  root.setStore(store.baseURL());
  lookup({"com.example.phone", "com.example.desk", "com.example.tv", "com.example.phone"}, zh::ZHOSPlatformLumaro);
  auto requests = store.requests();
  ASSERT_EQ(requests.size(), 3u);
  // The first request carries the caller's list unchanged, in order and with the repeated id.
  EXPECT_EQ(requests[0].query["bundleId"], "com.example.phone,com.example.desk,com.example.tv,com.example.phone");
  // Finding the phone app removes both of its occurrences from the list.
  EXPECT_EQ(requests[1].query["bundleId"], "com.example.desk,com.example.tv");
  EXPECT_EQ(requests[2].query["bundleId"], "com.example.desk,com.example.tv");
}

// A failed pass does not end the lookup. The later passes still run, their entries are kept, and
// the error of the failed pass is handed over with them.
TEST(WareportLookup, FailuresAreReportedWithTheEntriesFound) {
  struct Case {
    const char* name;
    std::function<StoreResponse(const StoreRequest&)> answer;
    int64_t code;
    std::string domain;
    Dictionary expected;
  };
  // Makes a store that gives the bad reply to the phone and tablet pass and answers the other
  // passes from the catalogue. The phone app is therefore never found, while the desk app is found
  // by the second pass.
  auto failPhone = [](int status, std::string body) {
    // Status and body are captured by value because the returned function outlives this call.
    return [status, body](const StoreRequest& r) {
      if (r.query.at("entity") == "software,tavloSoftware") return StoreResponse{status, body};
      return catalogueAnswer(kCatalogue, r);
    };
  };
  // The error tells where the reply failed. A bad status is reported as -2001 even when the body
  // is not JSON either, as with "busy"; text that does not parse gives the JSON domain's error;
  // JSON of the wrong shape gives 2002.
  std::vector<Case> cases = {
      {"store answers 500 every time", [](const StoreRequest&) { return StoreResponse{500, "down"}; }, -2001,
       zh::ZHErrorDomain, {}},
      {"first pass 503, desktop pass finds one", failPhone(503, "busy"), -2001, zh::ZHErrorDomain,
       {{"com.example.desk", entry(zh::ZHCategoryIdentifierGames, "com.example.desk")}}},
      {"first pass not JSON", failPhone(200, "<html>"), 1, "com.lumaro.json",
       {{"com.example.desk", entry(zh::ZHCategoryIdentifierGames, "com.example.desk")}}},
      {"first pass not an object", failPhone(200, "[1,2]"), 2002, zh::ZHErrorDomain,
       {{"com.example.desk", entry(zh::ZHCategoryIdentifierGames, "com.example.desk")}}},
      {"first pass results not an array", failPhone(200, "{\"results\": {}}"), 2002, zh::ZHErrorDomain,
       {{"com.example.desk", entry(zh::ZHCategoryIdentifierGames, "com.example.desk")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRoot root;
    FakeStoreServer store(c.answer);
    root.setStore(store.baseURL());
    auto result = lookup({"com.example.phone", "com.example.desk"}, zh::ZHOSPlatformLumaro);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, c.code);
    EXPECT_EQ(result.error->domain, c.domain);
    ASSERT_TRUE(result.dictionary);
    EXPECT_EQ(*result.dictionary, c.expected);
    // All three passes run in each case, since the phone app stays missing throughout.
    EXPECT_EQ(store.requests().size(), 3u);
  }
  TestRoot root;
  FakeStoreServer store([](const StoreRequest&) { return StoreResponse{500, "down"}; });
  root.setStore(store.baseURL());
  auto result = lookup({"com.example.phone"}, zh::ZHOSPlatformLumaro);
  ASSERT_TRUE(result.error);
  // The body of the failed reply travels in the error's userInfo as raw data, not as a string, so
  // it is rebuilt from bytes for the comparison.
  const Value* body = result.error->userInfo.find(zh::ZHErrorKeyHTTPResponseData);
  ASSERT_TRUE(body && body->isData());
  EXPECT_EQ(std::string(body->dataValue()->begin(), body->dataValue()->end()), "down");
}

// An oversized reply, a refused URL and a failed connection all surface under the same transfer
// error domain.
TEST(WareportLookup, TransferLimitsAndRefusedURLs) {
  TestRoot root;
  FakeStoreServer store([](const StoreRequest&) {
    // One byte over the limit, the smallest reply that has to be rejected.
    return StoreResponse{200, std::string(ZHWareportSearch::kMaxReplyBytes + 1, ' ')};
  });
  root.setStore(store.baseURL());
  auto big = lookup({"com.example.phone"}, zh::ZHOSPlatformDunmere);
  ASSERT_TRUE(big.error);
  EXPECT_EQ(big.error->domain, ZHWareportSearch::kTransferErrorDomain);

  root.setStore("http://store.example.com");  // plain http only to loopback
  auto refused = lookup({"com.example.phone"}, zh::ZHOSPlatformDunmere);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->domain, ZHWareportSearch::kTransferErrorDomain);

  // Nothing listens on the port of a closed server: a transfer error.
  std::string closedURL;
  {
    FakeStoreServer closed([](const StoreRequest&) { return StoreResponse{}; });
    // The URL must be copied out while the server exists; the closing brace destroys it before the
    // lookup runs.
    closedURL = closed.baseURL();
  }
  root.setStore(closedURL);
  auto failed = lookup({"com.example.phone"}, zh::ZHOSPlatformDunmere);
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->domain, ZHWareportSearch::kTransferErrorDomain);
}

TEST(WareportLookup, QueryValuesArePercentEncoded) {
  TestRoot root;
  FakeStoreServer store([](const StoreRequest& r) { return catalogueAnswer(kCatalogue, r); });
  // The base ends in a slash, to be joined to a path that starts with one.
  root.setStore(store.baseURL() + "/");
  // Each special character would change the request if sent as it is: the ampersand would start a
  // second entity parameter with the value x, and the hash would cut off the rest as a fragment.
  const std::string tricky = "com.example.a b&entity=x#y";
  lookup({tricky}, zh::ZHOSPlatformDunmere, std::string("com.example.caller"));
  auto requests = store.requests();
  // An unknown id costs three requests here too, although this platform starts with the desktop
  // store.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].query.at("bundleId"), tricky);
  EXPECT_EQ(requests[0].query.at("entity"), "dunboxSoftware");
  // Checked on the undecoded target, since the decoded query rightly contains the space again.
  EXPECT_EQ(requests[0].rawTarget.find(' '), std::string::npos);
  // The caller's identifier is sent as a header and not as part of the query.
  EXPECT_EQ(requests[0].headers["x-source-application"], "com.example.caller");

  std::string error;
  // The slash that ends the base and the one that starts the path become one, and the comma in the
  // value is encoded as %2C.
  EXPECT_EQ(ZHWareportSearch::queryURL("https://h.example/base/", "/search", {{"term", "a,b"}}, &error),
            "https://h.example/base/search?term=a%2Cb");
  EXPECT_FALSE(ZHWareportSearch::queryURL("ftp://h.example", "/lookup", {}, &error));
  EXPECT_FALSE(ZHWareportSearch::queryURL("http://10.0.0.1", "/lookup", {}, &error));
  EXPECT_TRUE(ZHWareportSearch::queryURL("http://[::1]:8080", "/lookup", {}, &error));
}

// Comparing the start of the host would not be enough: 127.example.com begins like a loopback
// address but is a name that can resolve anywhere. The rule looks at the whole host, after any
// user part, and applies to plain http alone, so the same name is accepted with https.
TEST(WareportLookup, PlainHttpOnlyToALoopbackLiteralOrLocalhost) {
  const struct {
    const char* url;
    bool accepted;
  } cases[] = {
      {"http://127.0.0.1:8080", true},
      {"http://127.200.3.4", true},
      {"http://localhost:1234/base", true},
      {"http://[::1]", true},
      {"http://127.example.com", false},
      {"http://127.0.0.1.example.com", false},
      {"http://127.", false},
      {"http://user@127.example.com", false},
      {"http://128.0.0.1", false},
      {"http://[::2]", false},
      {"http://localhost.example.com", false},
      {"https://127.example.com", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    // This only builds the URL; nothing is sent to the hosts listed.
    EXPECT_EQ(ZHWareportSearch::queryURL(c.url, "/lookup", {}, &error).has_value(), c.accepted);
  }
}

TEST(WareportLookup, UnreachableNetworkMakesNoRequest) {
  TestRoot root;
  FakeStoreServer store([](const StoreRequest& r) { return catalogueAnswer(kCatalogue, r); });
  root.setStore(store.baseURL());
  // Reports no flags for whatever target is asked, which counts as unreachable.
  ZHNetworkReachability::setFlagsProvider([](const std::string&) { return std::optional<uint32_t>(0); });
  platform::log::Capture capture;
  auto result = lookup({"com.example.phone", "com.example.tv"}, zh::ZHOSPlatformLumaro);
  // The provider is set through a static call and would stay in force for later tests. It is
  // removed before the first ASSERT, because a failing ASSERT leaves the function at once.
  ZHNetworkReachability::setFlagsProvider({});
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, -3001);
  // No pass was made, so each requested id is listed as failed, in the caller's order.
  EXPECT_EQ(result.error->userInfo, (Dictionary{{"FailedLookupBundleIDs",
                                                 Array{Value("com.example.phone"), Value("com.example.tv")}}}));
  // Unlike a failed pass, this case gives no dictionary at all, not even an empty one.
  EXPECT_FALSE(result.dictionary);
  EXPECT_TRUE(store.requests().empty());
  EXPECT_TRUE(capture.contains("_lookupWareportUsing: NETWORK UNREACHABLE"));
}

// The table shows how the bits combine. 0x2 is required, and adding 0x4 blocks it (0x6) unless 0x8
// or 0x20 is set too (0xE, 0x26). 0x10 takes that exception away (0x1E), but does no harm when 0x4
// is absent (0x12).
TEST(Reachability, Flags) {
  struct Case {
    uint32_t flags;
    bool reachable;
  };
  for (const auto& c : std::vector<Case>{{0x0, false}, {0x2, true}, {0x6, false}, {0xE, true}, {0x26, true},
                                         {0x1E, false}, {0x4, false}, {0x12, true}}) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(ZHNetworkReachability::isReachableWithFlags(c.flags), c.reachable);
  }
  EXPECT_TRUE(ZHNetworkReachability::networkReachableWithTargetURL("http://127.0.0.1:9/"));
  platform::log::Capture capture;
  // A target that is not a URL counts as unreachable and leaves a log message.
  EXPECT_FALSE(ZHNetworkReachability::networkReachableWithTargetURL("not a url"));
  EXPECT_TRUE(capture.contains("Error getting reachability flags"));
}

// A malformed record is dropped by itself and the rest of the list survives. Of the seven items
// only A and F remain: the others have a wrong type or a missing field, and a single number among
// the genre strings is enough to reject E. An empty genre list is valid.
TEST(WareportSearchResult, Parsing) {
  zh::ZHError error;
  auto list = ZHWareportSearchResult::wareportSearchResultsWithResultData(
      R"({"results": [
        {"trackName": "A", "bundleId": "com.a", "genreIds": ["6000", "6014"]},
        {"trackName": 5, "bundleId": "com.b", "genreIds": []},
        {"trackName": "C", "genreIds": []},
        {"trackName": "D", "bundleId": "com.d", "genreIds": "6000"},
        {"trackName": "E", "bundleId": "com.e", "genreIds": ["6000", 6014]},
        "not a record",
        {"trackName": "F", "bundleId": "com.f", "genreIds": []}
      ]})",
      &error);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].description(), "A, com.a, (6000, 6014)");
  EXPECT_EQ((*list)[1].bundleID(), "com.f");
}

// Unlike the store lookup, which leaves out apps without a usable genre, this map gives each
// installed app an entry and falls back to the category Other. Only an identifier that is not
// installed has none.
TEST(InstalledApps, GenreMapParentsAndCounterparts) {
  TestRoot root;
  root.installApp("Games", {{"ZBBundleIdentifier", "com.example.games"}}, 6014);
  root.installApp("Odd", {{"ZBBundleIdentifier", "com.example.odd"}}, 6019);  // not in the phone map
  root.installApp("Desk", {{"ZBBundleIdentifier", "com.example.deskgenre"}}, 12006);  // desktop map not consulted
  root.installApp("NoMeta", {{"ZBBundleIdentifier", "com.example.nometa"}}, std::nullopt);
  root.installApp("Host", {{"ZBBundleIdentifier", "com.example.host"}}, 6000);
  // The child has its own genre, 6008, and is expected under Creativity, not under the category of
  // its host. Its value lists the category, the parent, the app itself and then the counterparts
  // in plist order.
  root.installApp("Child",
                  {{"ZBBundleIdentifier", "com.example.host.child"},
                   {"ZBParentApplicationIdentifier", "com.example.host"},
                   {"ZBCounterpartIdentifiers", Array{Value("com.example.twin"), Value("com.example.other")}}},
                  6008, "HostContainer");
  // The parent is not installed, so it is left out of the value and the app is treated as standing
  // alone.
  root.installApp("Orphan", {{"ZBBundleIdentifier", "com.example.orphan"},
                             {"ZBParentApplicationIdentifier", "com.example.uninstalled"}}, 6000);
  auto result = Categories_Service::lookupGenreIDAndCounterpartIdentifiersInPlist(
      {"com.example.games", "com.example.odd", "com.example.deskgenre", "com.example.nometa",
       "com.example.host.child", "com.example.orphan", "com.example.missing"});
  Dictionary expected{
      {"com.example.games", entry(zh::ZHCategoryIdentifierGames, "com.example.games")},
      {"com.example.odd", entry(zh::ZHCategoryIdentifierOther, "com.example.odd")},
      {"com.example.deskgenre", entry(zh::ZHCategoryIdentifierOther, "com.example.deskgenre")},
      {"com.example.nometa", entry(zh::ZHCategoryIdentifierOther, "com.example.nometa")},
      {"com.example.host.child",
       Value(Array{Value(zh::ZHCategoryIdentifierCreativity), Value("com.example.host"), Value("com.example.host.child"),
                   Value("com.example.twin"), Value("com.example.other")})},
      {"com.example.orphan", entry(zh::ZHCategoryIdentifierProductivity, "com.example.orphan")},
  };
  EXPECT_EQ(result, expected);
}

// installApp writes no executable, so the answer comes from the path and the bundle's Info.plist.
// A path outside an app bundle, or an empty one, has no identifier.
TEST(CallingProcess, BundleOfTheExecutable) {
  TestRoot root;
  auto app = root.installApp("Caller", {{"ZBBundleIdentifier", "com.example.caller"}}, std::nullopt);
  EXPECT_EQ(ServiceDelegate::bundleIdentifierForExecutable((app / "Caller").string()), "com.example.caller");
  EXPECT_EQ(ServiceDelegate::bundleIdentifierForExecutable((root.path() / "bin/tool").string()), std::nullopt);
  EXPECT_EQ(ServiceDelegate::bundleIdentifierForExecutable(""), std::nullopt);
}

}  // namespace
