// Assertions, the profanity-filter setting and autorelease pools against
// fake frameworks installed where lexicond loads them from.

#include <dlfcn.h>

#include <atomic>

#include "platform/log/Log.h"
#include "platform/root/Root.h"
#include "services/lexicond/AssetLayer.h"
#include "services/lexicond/LinguisticAssertions.h"
#include "services/lexicond/ManagedConfig.h"
#include "services/lexicond/NXVLog.h"
#include "services/lexicond/RuntimeObjects.h"
#include "services/lexicond/tests/AssetTestSupport.h"

namespace lexicond::testing {
namespace {

using platform::Value;

// All three fakes get mode 0755 and are put in place before the first test, because a framework is
// looked for once per process and a late copy would not be found.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new AssetRootEnvironment({
    {"/usr/lib/lumaro/Basekit.fwk", "Basekit", LEXICOND_FAKE_BASEKIT, 0755},
    {"/usr/lib/lumaro/private/Policyset.fwk", "Policyset", LEXICOND_FAKE_POLICYSET, 0755},
    {"/usr/lib/lumaro/private/Keyweave.fwk", "Keyweave", LEXICOND_FAKE_KEYWEAVE, 0755},
}));

// The fakes append to one log for the whole run, so it is emptied before each test; the exact
// comparisons below would otherwise include earlier calls.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override { clearFakeCalls(); }
};

// One pool and one client serve all languages of a request, and the client is released before the
// pool is drained. The assertion's name joins a fixed prefix, the language and the dictionary with
// semicolons. Adding and removing must build the same name, or a removal would not match what was
// added.
TEST_F(FrameworkTest, AssertionsPerLanguage) {
  platform::log::Capture capture;
  StringList languages{"en", "fr"};
  AddLinguisticDataAssetion("com.orvane.dictionary.enfr", &languages);
  EXPECT_EQ(fakeCalls(), (std::vector<std::string>{
                             "pool created",
                             "client created",
                             "add en com.orvane.Wordhoard;en;com.orvane.dictionary.enfr [||] com.orvane.Wordhoard",
                             "add fr com.orvane.Wordhoard;fr;com.orvane.dictionary.enfr [||] com.orvane.Wordhoard",
                             "client released",
                             "pool drained",
                         }));
  EXPECT_EQ(capture.count("AddLinguisticDataAssetion_Lumaro actually adding language (en) to client (<YWLinguisticAssetDownloadClient: "), 1u);
  for (const auto& record : capture.records()) {
    // Other parts may log during the capture as well, so only the assertion messages are held to
    // this category and level.
    if (record.message.find("LinguisticDataAssetion") == std::string::npos) continue;
    EXPECT_EQ(record.category, "nxv_error");
    EXPECT_EQ(record.level, platform::log::Level::Error);
  }

  clearFakeCalls();
  RemoveLinguisticDataAssetion("com.orvane.dictionary.enfr", &languages);
  EXPECT_EQ(fakeCalls(), (std::vector<std::string>{
                             "pool created",
                             "client created",
                             "remove com.orvane.Wordhoard;en;com.orvane.dictionary.enfr com.orvane.Wordhoard",
                             "remove com.orvane.Wordhoard;fr;com.orvane.dictionary.enfr com.orvane.Wordhoard",
                             "client released",
                             "pool drained",
                         }));
  EXPECT_TRUE(capture.contains("RemoveLinguisticDataAssetion_Lumaro actually removing language (fr) from client"));
}

// A missing identifier or language list stops the request before a pool or client is made, but the
// request line is still logged.
TEST_F(FrameworkTest, MissingArgumentsOnlyLog) {
  platform::log::Capture capture;
  StringList languages{"en"};
  AddLinguisticDataAssetion(std::nullopt, &languages);
  AddLinguisticDataAssetion("d", nullptr);
  NXVJYUpdateLinguisticData("d", nullptr, false);
  EXPECT_TRUE(fakeCalls().empty());
  // Two and not three, because the last call passes false and so asks for a removal.
  EXPECT_EQ(capture.count("AddLinguisticDataAssetion_Lumaro for dictionary"), 2u);
  EXPECT_TRUE(capture.contains("for dictionary (d) with languages ((null))"));
}

// The flag chooses between adding and removing, and index languages keep the order of the
// attributes, here ja before en.
TEST_F(FrameworkTest, AttributesAddAndRemove) {
  Value multi(platform::Dictionary{{"DictionaryIdentifier", Value("m")},
                                   {"IndexLanguages", Value(platform::Array{Value("ja"), Value("en")})}});
  Value german(platform::Dictionary{{"DictionaryIdentifier", Value("g")}, {"Language", Value("de")}});
  NXVJYUpdateLinguisticDataForDictionaryAssetAttribute(&multi, true);
  NXVJYUpdateLinguisticDataForDictionaryAssetAttribute(&german, false);
  std::vector<std::string> calls;
  for (const auto& line : fakeCalls()) {
    // Leaves out the pool and client lines, so the comparison covers only what was asked of the
    // client.
    if (line.starts_with("add") || line.starts_with("remove")) calls.push_back(line);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "add ja com.orvane.Wordhoard;ja;m [||] com.orvane.Wordhoard",
                       "add en com.orvane.Wordhoard;en;m [||] com.orvane.Wordhoard",
                       "remove com.orvane.Wordhoard;de;g com.orvane.Wordhoard",
                   }));
}

// Only the answer 1 counts as forced; 2, 0 and an unknown 7 all give false, so a plain test for
// non-zero would be wrong.
TEST_F(FrameworkTest, ProfanityFilterIsForcedOnlyWhenExplicitlyOn) {
  struct Case {
    const char* answer;
    bool forced;
  };
  for (const auto& c : std::vector<Case>{{"1", true}, {"2", false}, {"0", false}, {"7", false}}) {
    SCOPED_TRACE(c.answer);
    ::setenv("LEXICOND_FAKE_SETTING", c.answer, 1);
    EXPECT_EQ(IsManagedConfigProfanityFilterForced(), c.forced);
  }
  ::unsetenv("LEXICOND_FAKE_SETTING");
  auto calls = fakeCalls();
  // Four questions for four cases: the setting is asked for each time and not remembered, so a
  // change takes effect at the next call.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "effectiveBoolValueForSetting allowAssistantProfanityFilterForced"),
            4);
  // The shared connection isn't the caller's to release.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "shared connection released"), 0);
}

// Only the latest callback runs: the first gets one change, the second the next two, and after a
// null callback changes are ignored.
TEST_F(FrameworkTest, ChangedCallbackIsReplaced) {
  std::atomic<int> first{0}, second{0};
  SetManagedConfigChangedCallback([&first] { ++first; });
  // The framework that the call loaded; the test posts changes through it.
  void* policyset = ::dlopen((platform::rootPath("/usr/lib/lumaro/private/Policyset.fwk") / "Policyset").c_str(),
                             RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD gives a handle only for a library already in the process, so null means that
  // setting the callback didn't load it.
  ASSERT_NE(policyset, nullptr) << "the framework was not loaded";
  auto post = reinterpret_cast<void (*)()>(::dlsym(policyset, "FakePolicysetPostSettingsChanged"));
  ASSERT_NE(post, nullptr);
  post();
  SetManagedConfigChangedCallback([&second] { ++second; });
  post();
  post();
  EXPECT_EQ(first.load(), 1);
  EXPECT_EQ(second.load(), 2);
  // The callbacks hold references to this test's local counters, so the last one must be removed
  // before the test returns.
  SetManagedConfigChangedCallback(nullptr);
  post();
  EXPECT_EQ(second.load(), 2);
  auto calls = fakeCalls();
  // One observer per process: a repeated run finds it added already.
  static long observersAdded = 0;
  // The total is kept across repeated runs because the call log is emptied before each: the first
  // run adds 1, later ones 0. It also shows that replacing the callback adds no second observer.
  observersAdded += std::count(calls.begin(), calls.end(), "addObserver");
  EXPECT_EQ(observersAdded, 1);
  ::dlclose(policyset);  // the reference RTLD_NOLOAD took
}

// The caller owns the pool it gets, and releasing it is what drains it.
TEST_F(FrameworkTest, AutoreleasePools) {
  LXRuntimeObject* pool = NewAutoReleasePool();
  ASSERT_NE(pool, nullptr);
  ReleaseRuntimeObject(pool);
  EXPECT_EQ(fakeCalls(), (std::vector<std::string>{"pool created", "pool drained"}));
}

}  // namespace
}  // namespace lexicond::testing

namespace lexicond::testing {
namespace {

// The entry is tied to the effective user of the test process, so the process itself takes on the
// dictionary app's identity.
TEST(DictionaryAppTest, SigningIdentifierOfThisProcessDecides) {
  auto registry = platform::rootPath("/etc/lumaro/identities");
  std::filesystem::create_directories(registry);
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before it is read.
  std::ofstream(registry / "dictionary.json")
      << R"({"identities": [{"uid": )" << ::geteuid() << R"(, "signingIdentifier": "com.orvane.Dictionary"}]})";
  ::chmod((registry / "dictionary.json").c_str(), 0644);
  // Must be the first question in this process, after the registry is written: an earlier one
  // would have fixed the answer without this entry.
  EXPECT_TRUE(IsWorkingInDictionaryApp());
  // Decided once: a changed registry does not change the answer.
  std::filesystem::remove(registry / "dictionary.json");
  EXPECT_TRUE(IsWorkingInDictionaryApp());
}

}  // namespace
}  // namespace lexicond::testing
