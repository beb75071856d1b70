// The asset layer and handlers with the frameworks absent (the input
// system's framework is installed but untrusted, so it is not loaded either).

#include <sys/stat.h>

#include <map>

#include "platform/core/PropertyList.h"
#include "platform/log/Log.h"
#include "platform/prefs/Store.h"
#include "services/lexicond/AssetHandlers.h"
#include "services/lexicond/AssetLayer.h"
#include "services/lexicond/LinguisticAssertions.h"
#include "services/lexicond/ManagedConfig.h"
#include "services/lexicond/NXVLog.h"
#include "services/lexicond/RuntimeObjects.h"
#include "services/lexicond/SharedPreferences.h"
#include "services/lexicond/tests/AssetTestSupport.h"

namespace lexicond::testing {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

// Initialising this constant registers the environment before any test runs; GoogleTest owns and
// deletes it. The fake is installed with mode 0666, where the tests that do load it use 0755, and
// UnavailableFrameworksTest relies on its being refused.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new AssetRootEnvironment(
    {{"/usr/lib/lumaro/private/Keyweave.fwk", "Keyweave", LEXICOND_FAKE_KEYWEAVE, 0666}}));

Value strings(std::initializer_list<const char*> items) {
  Array out;
  for (const char* item : items) out.push_back(Value(item));
  return Value(std::move(out));
}

// A null `type` leaves the DictionaryType key out altogether, which is how the cases without a
// type are made.
Value english(const char* type, std::initializer_list<const char*> countries = {"GB", "IE"}) {
  Dictionary attributes{{"DictionaryIdentifier", Value("com.orvane.dictionary.en.wordhall")},
                        {"Language", Value("en")},
                        {"Countries", strings(countries)}};
  if (type) attributes.set("DictionaryType", Value(type));
  return Value(std::move(attributes));
}

// Sets no Language key, so code given these attributes has only the index languages to go by.
Value indexed(std::initializer_list<const char*> languages, const char* identifier = "com.orvane.dictionary.multi") {
  return Value(Dictionary{{"DictionaryIdentifier", Value(identifier)}, {"IndexLanguages", strings(languages)}});
}

// Lists the expected ranks. With en-GB first the place adds 0 and with en-GB second it adds 20;
// the type then adds 0 for monolingual, 1 for a thesaurus, 2 for bilingual and 4 for another or
// missing type. So a thesaurus for the second choice ranks 20 + 1 = 21. Hindi in first place ranks
// the British monolingual asset 10, a suitable multi-language index ranks 3, and -1 means that the
// asset doesn't suit.
TEST(AssetRankTest, Table) {
  struct Case {
    const char* what;
    Value attributes;
    StringList preferred;
    int64_t rank;
  };
  const std::vector<Case> cases = {
      {"monolingual English for Britain, second choice", english("Monolingual"), {"fr", "en-GB"}, 20},
      {"the same as a thesaurus", english("Thesaurus"), {"fr", "en-GB"}, 21},
      {"the same as bilingual", english("Bilingual"), {"fr", "en-GB"}, 22},
      {"the same without a type", english(nullptr), {"fr", "en-GB"}, 24},
      {"type compared ignoring case", english("monolingual"), {"en-GB"}, 0},
      {"another type", english("Encyclopedia"), {"en-GB"}, 4},
      {"Hindi first prefers British English", english("Monolingual"), {"hi"}, 10},
      {"Hindi later gives no special rank", english("Monolingual"), {"fr", "hi"}, -1},
      {"American asset for a British user", english("Monolingual", {"US"}), {"en-GB"}, -1},
      {"no preferred language suits", english("Monolingual"), {"de", "fr"}, -1},
      {"index languages all preferred", indexed({"en", "fr"}), {"en", "fr"}, 3},
      {"index languages in another order", indexed({"en", "fr"}), {"fr", "de", "en"}, 3},
      {"index language missing", indexed({"en", "fr"}), {"en", "de"}, -1},
      {"only one preferred language", indexed({"en", "fr"}), {"en"}, -1},
      {"first preferred not indexed", indexed({"en", "fr"}), {"de", "en", "fr"}, -1},
      {"the system dictionary", indexed({"*"}, "com.orvane.dictionary.OrvaneDictionary"), {"en"}, 1000},
      {"another non-language dictionary", indexed({"*", "en"}), {"en"}, -1},
      {"no preferred languages", english("Monolingual"), {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NXVJYPreferredOrderOfDictionaryAssetAttributesForLanguages(&c.attributes, &c.preferred), c.rank);
  }
  // Either argument may be null, and the answer is then the same -1 as for an unsuitable asset.
  StringList preferred{"en"};
  EXPECT_EQ(NXVJYPreferredOrderOfDictionaryAssetAttributesForLanguages(nullptr, &preferred), -1);
  Value attributes = english("Monolingual");
  EXPECT_EQ(NXVJYPreferredOrderOfDictionaryAssetAttributesForLanguages(&attributes, nullptr), -1);
}

// The language is lowercased for plain English, and the countries choose its region: a list with
// US gives en_US, even beside CA, and a list without it gives en_GB. An index gives no language at
// all. It counts as a language dictionary with two languages, but not with one, nor when one of
// them is "*".
TEST(AssetRecordTest, LanguageAndKind) {
  struct Case {
    const char* what;
    Value attributes;
    std::optional<std::string> language;
    bool languageDictionary;
  };
  const std::vector<Case> cases = {
      {"English without countries", Value(Dictionary{{"Language", Value("EN")}}), "en", true},
      {"English with US", english(nullptr, {"CA", "US"}), "en_US", true},
      {"English elsewhere", english(nullptr, {"AU"}), "en_GB", true},
      {"French stays as it is", Value(Dictionary{{"Language", Value("fr_CA")}}), "fr_CA", true},
      {"two index languages", indexed({"en", "ja"}), std::nullopt, true},
      {"one index language", indexed({"en"}), std::nullopt, false},
      {"an index with *", indexed({"en", "*"}), std::nullopt, false},
      {"no attributes", Value(), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The asset pointer stays null because both answers must come from the attributes alone.
    DictionaryAssetRecord record{c.attributes, nullptr};
    EXPECT_EQ(NXVJYGetAssetLanguage(&record), c.language);
    EXPECT_EQ(NXVJYIsLanguageDictionaryAsset(&record), c.languageDictionary);
  }
  EXPECT_EQ(NXVJYGetAssetLanguage(nullptr), std::nullopt);
  EXPECT_FALSE(NXVJYIsInstalledAsset(nullptr));
  EXPECT_EQ(NXVJYGetAssetObj(nullptr), nullptr);
}

// The preference domain outlives a single test, so the key is removed before each one; a version
// left by an earlier test would otherwise shorten the expected history.
class CompatibilityHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::prefs::Store(std::string(kNXVSharedPreferenceDomain)).removeValue(kKey); }
  static constexpr std::string_view kKey = kNXVJYLastUsedCompatibilityVersionPrefKey;
};

// The history holds the versions after the stored one up to the current 11: a stored 8 gives 9,
// 10, 11. With nothing usable stored it begins at 6. A stored version of 11 or more gives no
// history, and a newer one such as 40 isn't lowered to 11. A double counts as a version when it is
// whole, so 9.0 gives 10, 11.
TEST_F(CompatibilityHistoryTest, VersionsAfterTheStoredOne) {
  using History = std::optional<std::vector<int64_t>>;
  struct Case {
    const char* what;
    std::optional<Value> stored;
    History history;
    Value storedAfter;
  };
  const std::vector<Case> cases = {
      {"nothing stored", std::nullopt, std::vector<int64_t>{6, 7, 8, 9, 10, 11}, Value(int64_t(11))},
      {"8", Value(int64_t(8)), std::vector<int64_t>{9, 10, 11}, Value(int64_t(11))},
      {"10", Value(int64_t(10)), std::vector<int64_t>{11}, Value(int64_t(11))},
      {"11 is current", Value(int64_t(11)), std::nullopt, Value(int64_t(11))},
      {"a newer version stays", Value(int64_t(40)), std::nullopt, Value(int64_t(40))},
      {"a negative number counts as none", Value(int64_t(-3)), std::vector<int64_t>{6, 7, 8, 9, 10, 11},
       Value(int64_t(11))},
      {"a string counts as none", Value("9"), std::vector<int64_t>{6, 7, 8, 9, 10, 11}, Value(int64_t(11))},
      {"an array counts as none", strings({"9"}), std::vector<int64_t>{6, 7, 8, 9, 10, 11}, Value(int64_t(11))},
      {"a whole double", Value(9.0), std::vector<int64_t>{10, 11}, Value(int64_t(11))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::prefs::Store store{std::string(kNXVSharedPreferenceDomain)};
    // Each case starts from a missing key, since the call under test writes 11 in most of them.
    store.removeValue(kKey);
    if (c.stored) {
      ASSERT_TRUE(store.setValue(kKey, *c.stored));
    }
    // The order matters: the first call returns the history and moves the stored version on, the
    // read then checks what was stored, and the second call finds nothing newer to report.
    EXPECT_EQ(NXVJYCopyAndUpdateDictionaryCompatibilityVersionHistory(), c.history);
    // The case was set up through a separate Store, so this read also shows that a value written
    // by one route is seen by the other.
    EXPECT_EQ(NXVCopySharedPreferenceValue(kKey, 0, nullptr), c.storedAfter);
    EXPECT_EQ(NXVJYCopyAndUpdateDictionaryCompatibilityVersionHistory(), std::nullopt) << "second call";
  }
}

// An asset whose two answers are fixed at construction, so that the tests can tell installed from
// deletable without a real back end.
class FakeAsset : public lexicond::support::ParcelbayAsset {
 public:
  FakeAsset(bool local, bool purgeable) : fLocal(local), fPurgeable(purgeable) {}
  bool wasLocal() const override { return fLocal; }
  bool wasPurgeable() const override { return fPurgeable; }

 private:
  bool fLocal, fPurgeable;
};

// Passing true hands out the shared map and passing false ends that use of it. The tests in this
// file pair the two calls the same way and don't touch the map after the second one.
void clearCache() {
  lexicond_asset_cache(true).clear();
  lexicond_asset_cache(false);
}

// Builds the request that the lookup handlers take, with the identifier under the key
// "dictionaryID".
platform::ipc::Message forDictionary(const char* identifier) {
  platform::ipc::Message message;
  message.set("dictionaryID", Value(identifier));
  return message;
}

// With the cache emptied, no identifier leads to an asset. The handlers that reply still return 1
// but add nothing to the reply, so callers must look for the missing result and not at the return
// value. Download and purge return 0.
TEST(AssetHandlersTest, LookupsFindNothingWithTheInertBackEnd) {
  clearCache();
  for (const char* id : {"com.orvane.dictionary.en.wordhall", ""}) {
    SCOPED_TRACE(id);
    platform::ipc::Message reply;
    EXPECT_EQ(GetStateDictionaryAssets(forDictionary(id), &reply), 1);
    EXPECT_TRUE(reply.dictionary().empty());
    EXPECT_EQ(CopyInstalledPathDictionaryAssets(forDictionary(id), &reply), 1);
    EXPECT_TRUE(reply.dictionary().empty());
    EXPECT_EQ(DownloadDictionaryAssets(forDictionary(id)), 0);
    EXPECT_EQ(PurgeDictionaryAssets(forDictionary(id)), 0);
  }
  platform::ipc::Message reply;
  // With no asset to create, the return value follows the third argument: 1 for true, 0 for false.
  // Neither call adds to the reply.
  EXPECT_EQ(CreateDictionaryAssets(nullptr, Value(int64_t(1)), true, &reply), 1);
  EXPECT_EQ(CreateDictionaryAssets(nullptr, Value(int64_t(1)), false, &reply), 0);
  EXPECT_TRUE(reply.dictionary().empty());
  platform::ipc::Message prepare;
  prepare.set("dictionaryIDs", strings({"a", "b"}));
  EXPECT_EQ(PrepareDefaultAssets(prepare), 0);
  // A message without the "dictionaryIDs" list is accepted too and gives the same 0.
  EXPECT_EQ(PrepareDefaultAssets(platform::ipc::Message()), 0);
}

// The flag decides whether a snapshot is taken at all: with false there is no list and the cache
// stays empty, with true the list has all three records and the cache only the two that have an
// identifier to serve as key.
TEST(AssetHandlersTest, SnapshotRefillsTheCache) {
  clearCache();
  auto installed = std::make_shared<FakeAsset>(true, false);
  auto remote = std::make_shared<FakeAsset>(false, true);
  std::vector<DictionaryAssetRecord> assets = {
      {english("Monolingual"), installed},
      {indexed({"en", "fr"}, "com.orvane.dictionary.enfr"), remote},
      {Value(Dictionary{{"Language", Value("de")}}), remote},  // no identifier: listed, not cached
  };
  // Must come before the call with true, which fills the cache that is expected to be empty here.
  EXPECT_EQ(lexicond_asset_snapshot_of(assets, false), std::nullopt);
  EXPECT_TRUE(lexicond_asset_cache(true).empty());
  lexicond_asset_cache(false);

  auto list = lexicond_asset_snapshot_of(assets, true);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0]["attributes"], english("Monolingual"));
  EXPECT_FALSE((*list)[0].find("installedPath")) << "the inert back end has no installed locations";
  {
    // The checks up to the closing call are EXPECT and not ASSERT: a failing ASSERT would leave
    // the test at once and skip lexicond_asset_cache(false).
    auto& cached = lexicond_asset_cache(true);
    std::map<std::string, ParcelbayAssetRef> expected = {{"com.orvane.dictionary.en.wordhall", installed},
                                                         {"com.orvane.dictionary.enfr", remote}};
    // Comparing whole maps also catches an extra entry, such as one for the German record without
    // an identifier.
    EXPECT_EQ(cached, expected);
    lexicond_asset_cache(false);
  }
  // A local asset that isn't purgeable counts as installed but can't be deleted. The attributes
  // differ from those in the list, as only the asset matters here.
  DictionaryAssetRecord record{english(nullptr), installed};
  EXPECT_TRUE(NXVJYIsInstalledAsset(&record));
  EXPECT_FALSE(NXVJYIsDeletableAsset(&record));

  // Lookups now find the cached asset; its state is the back end's fixed one.
  platform::ipc::Message reply;
  // The return value is 1 as for a failed lookup; what tells a found asset apart is that the reply
  // now has a "result".
  EXPECT_EQ(GetStateDictionaryAssets(forDictionary("com.orvane.dictionary.enfr"), &reply), 1);
  EXPECT_EQ(reply.int64("result"), 1);
  EXPECT_EQ(lexicond_asset_for_message(forDictionary("com.orvane.dictionary.en.wordhall")), installed);
  EXPECT_EQ(lexicond_asset_for_message(forDictionary("unknown")), nullptr);
  // The cache is shared by the whole process, so the fake assets are taken out again before other
  // tests look identifiers up.
  clearCache();
}

// The first call creates the directory and replies true, the second finds it there and replies
// false. Both return 1, so again only the reply tells the two apart.
TEST(AssetHandlersTest, UserDictionariesDirectoryIsCreatedOnce) {
  auto directory = std::filesystem::path(UserDictionariesDirectory());
  std::filesystem::remove_all(directory);
  // Only the parent is made here, so that the directory itself is missing when the handler is
  // first called.
  std::filesystem::create_directories(directory.parent_path());
  // A cleared mask makes the mode checked below the one the code asked for. Under a mask of 022 a
  // request for 0777 would also end as 0755 and pass unnoticed. The old mask is put back right
  // after the call, since it belongs to the whole process.
  mode_t mask = ::umask(0);
  platform::ipc::Message first, second;
  EXPECT_EQ(CreateUserDictionariesDirectory(nullptr, &first), 1);
  ::umask(mask);
  // A reply without a "result" is compared as an empty Value, so the test fails with a message and
  // doesn't dereference null.
  EXPECT_EQ(first.value("result") ? *first.value("result") : Value(), Value(true));
  struct stat info{};
  ASSERT_EQ(::stat(directory.c_str(), &info), 0);
  // The 07777 drops the file type bits of st_mode and keeps the permissions with the set-id and
  // sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_EQ(CreateUserDictionariesDirectory(nullptr, &second), 1);
  EXPECT_EQ(second.value("result") ? *second.value("result") : Value(), Value(false));
  EXPECT_FALSE(NXVCreateUserDictionariesDirectory_ZYPHLINK());
}

// Every entry point must return quietly when its framework can't be used: null pool, null release,
// filter not forced, callback never called. The assertions still log the request.
TEST(UnavailableFrameworksTest, FeaturesDoNothing) {
  clearFakeCalls();
  // Begins before the first call that needs a framework, because the refusal is logged only when
  // the framework is first looked at. A test that triggered that look earlier would leave the
  // count below at 0.
  platform::log::Capture capture;
  EXPECT_EQ(NewAutoReleasePool(), nullptr);
  ReleaseRuntimeObject(nullptr);
  EXPECT_FALSE(IsManagedConfigProfanityFilterForced());
  SetManagedConfigChangedCallback([] { ADD_FAILURE() << "no observer without the framework"; });
  StringList languages{"en", "fr"};
  AddLinguisticDataAssetion("com.orvane.dictionary.enfr", &languages);
  RemoveLinguisticDataAssetion(std::nullopt, &languages);
  EXPECT_TRUE(fakeCalls().empty()) << "the untrusted framework was loaded";
  // The framework is looked at once per process: a repeated run finds the
  // refusal already made (and logged).
  static size_t refusalsLogged = 0;
  refusalsLogged += capture.count("Not loading untrusted framework");
  EXPECT_EQ(refusalsLogged, 1u);
  EXPECT_TRUE(capture.contains(
      "AddLinguisticDataAssetion_Lumaro for dictionary (com.orvane.dictionary.enfr) with languages ([\"en\",\"fr\"])"));
  // A missing identifier is logged as (null), inside the parentheses that the message puts round
  // any identifier.
  EXPECT_TRUE(capture.contains("RemoveLinguisticDataAssetion_Lumaro for dictionary ((null)) with languages"));
  // The word "actually" is in the lines logged for each language handed to a client, so its
  // absence shows that no language got that far.
  EXPECT_FALSE(capture.contains("actually"));
}

// Index languages are passed on as a list, and a single Language becomes a list of one. Without an
// identifier, without languages or for an index with "*", nothing is asked and nothing logged.
TEST(UnavailableFrameworksTest, AttributesChooseTheLanguages) {
  struct Case {
    const char* what;
    Value attributes;
    const char* logged;  // nullptr: nothing asked
  };
  const std::vector<Case> cases = {
      {"index languages", indexed({"en", "fr"}, "d1"), "dictionary (d1) with languages ([\"en\",\"fr\"])"},
      {"language", Value(Dictionary{{"DictionaryIdentifier", Value("d2")}, {"Language", Value("de")}}),
       "dictionary (d2) with languages ([\"de\"])"},
      {"not a language dictionary", indexed({"*", "en"}, "d3"), nullptr},
      {"no identifier", Value(Dictionary{{"Language", Value("de")}}), nullptr},
      {"no languages", Value(Dictionary{{"DictionaryIdentifier", Value("d4")}}), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::log::Capture capture;
    NXVJYUpdateLinguisticDataForDictionaryAssetAttribute(&c.attributes, true);
    // The trailing "for" limits the count to the line logged once per request; the lines for
    // single languages go on with "actually" instead.
    EXPECT_EQ(capture.count("AddLinguisticDataAssetion_Lumaro for"), c.logged ? 1u : 0u);
    if (c.logged) {
      EXPECT_TRUE(capture.contains(c.logged));
    }
  }
}

// The answer is decided once per process, so the opposite case needs a process of its own; it is
// tested in FrameworkTests.cpp.
TEST(DictionaryAppTest, OtherProgramsAreNotTheDictionaryApp) { EXPECT_FALSE(IsWorkingInDictionaryApp()); }

TEST(AssetLayerTest, FixedValues) {
  // The cases of VersionsAfterTheStoredOne are written for this 11. A new compatibility version
  // changes their histories and stored values too.
  EXPECT_EQ(NXVJYGetDictionaryAssetCompatibilityVersion(), 11);
  EXPECT_EQ(NXVJYGetDictionaryAssetType(), "com.orvane.Parcelbay.Wordhoard.dictionary2");
  EXPECT_EQ(NXVJYCopyDictionaryAssetsList(Value(int64_t(1)), false), std::nullopt);
  EXPECT_EQ(NXVJYGetAssetState_ZYPHLINK("x"), 1);
  EXPECT_EQ(NXVJYTransparentDownloadAllowed(), 1);
  EXPECT_EQ(kNXVJYLastUsedCompatibilityVersionPrefKey, "NXVLastUsedAssetCompatibilityVersion");
}

}  // namespace
}  // namespace lexicond::testing
