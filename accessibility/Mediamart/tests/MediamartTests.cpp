/*
 * Checks how the plug-in starts up and what it exports. Loading the bundle runs the main
 * validation pass at once, while the web pass is put on the main queue when the web engine is
 * reported or already loaded. The tests drain that queue by hand and count the manager's passes
 * before and after, so the order of posting, draining and checking matters. The remaining tests
 * call exported functions through their symbols and selectors added to ordinary objects.
 */
#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "accessibility/Mediamart/tests/FakeStoreHost.h"
#include "accessibility/Mediamart/tests/MediamartTest.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

// The bundle's exported functions.
void* module(std::string_view name) {
  const auto path = std::filesystem::path(AXSystemGetAccessibilityBundlesDirectoryPath()) /
                    (std::string(name) + ".axbundle") / (std::string(name) + ".so");
  // RTLD_NOLOAD gives a handle to the library already in the process and null if it is not there.
  // The tests thus call into the same copy that the fixture loaded, with its state, and do not
  // bring in another.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

TEST_F(MediamartTest, MainPassChecksTheWholeHostAndInstallsInOrder) {
  // Asserted first, because the reference below would be taken from an empty list otherwise.
  ASSERT_EQ(manager().passes().size(), 1u);
  const ValidationPass& pass = manager().passes()[0];
  EXPECT_EQ(pass.target, "Mediamart AX Bundle");
  EXPECT_EQ(pass.overrideProcessName, "Mediamart");
  EXPECT_FALSE(pass.debugBuild);
  ASSERT_EQ(pass.installed.size(), 33u);
  // Four sampled positions, first and last among them, pin the order of installation without
  // repeating the whole list.
  EXPECT_EQ(pass.installed[0], "VKTableCellContentViewAccessibility");
  EXPECT_EQ(pass.installed[12], "VKApplicationAccessibility");
  EXPECT_EQ(pass.installed[20], "VKVLScrollViewAccessibility");
  EXPECT_EQ(pass.installed[32], "VKScriptNotificationObserverAccessibility");
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;
  // A lower bound: new checks may be added freely, but a group of checks that silently stops
  // running is noticed.
  EXPECT_GE(manager().records().size(), 73u);

  // Failover: a second call installs nothing more (the web gate only
  // listens again).
  AXSafeClassFromString("AXMediamartGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

TEST_F(MediamartTest, WebPassRunsOnlyOnceTheWebEngineIsLoaded) {
  // Draining the queue before the engine arrives proves that loading left no web pass waiting
  // there.
  runMainQueue();
  EXPECT_EQ(manager().passes().size(), 1u) << "no web pass before the engine is loaded";
  EXPECT_FALSE(manager().isInstalled("VKWebViewAccessibility"));

  QNNotificationCenter::defaultCenter().postNotificationName("VLApplicationLoadedNetloom", Value());
  EXPECT_EQ(manager().passes().size(), 1u) << "handed to the main queue, not run at once";
  runMainQueue();
  ASSERT_EQ(manager().passes().size(), 2u);
  const ValidationPass& web = manager().passes()[1];
  EXPECT_EQ(web.target, "Mediamart Web Framework AX Bundle");
  EXPECT_EQ(web.overrideProcessName, "Mediamart - Web");
  EXPECT_EQ(web.installed,
            (std::vector<std::string>{"VKWebViewControllerAccessibility", "VKWebViewAccessibility",
                                      "VKVLWebDocumentViewAccessibility", "VKLeafstackOverrideWebViewAccessibility"}));
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;

  // The observer stays: each arrival runs the pass again (installing nothing new).
  QNNotificationCenter::defaultCenter().postNotificationName("VLApplicationLoadedNetloom", Value());
  // The pass runs again and is counted, but its classes are in place from the second pass, so its
  // list of installed ones is empty.
  runMainQueue();
  EXPECT_EQ(manager().passes().size(), 3u);
  EXPECT_TRUE(manager().passes()[2].installed.empty());
}

TEST_F(MediamartTest, RepeatedInitializationBeforeTheWebEngineStillRunsOneWebPassPerNotification) {
  // Together with the fixture's load this makes three initializations. One listener gives 1 main +
  // 1 web = 2 passes; a listener added by each would give 1 + 3 = 4.
  for (int i = 0; i < 2; ++i) AXSafeClassFromString("AXMediamartGlue").send("accessibilityInitializeBundle");
  QNNotificationCenter::defaultCenter().postNotificationName("VLApplicationLoadedNetloom", Value());
  runMainQueue();
  EXPECT_EQ(manager().passes().size(), 2u) << "the main pass and one web pass";
}

// Does not use the shared fixture, whose setup loads the plug-in before a test body could mark the
// engine as loaded.
class MediamartLoadedEngineTest : public testkit::PluginTest {};

TEST_F(MediamartLoadedEngineTest, WebPassWithoutNotificationWhenTheEngineIsAlreadyLoaded) {
  storetest::declareStoreHost();
  const Value app = AXSafeClassFromString("VKApplication").send("sharedApplication");
  // Must come before the load, since no notification is posted here and the flag is what starts
  // the web pass.
  _accessibilitySetBoolValue(app, true, "_accessibilityNetloomLoaded");
  loadBundle("Mediamart");
  EXPECT_EQ(manager().passes().size(), 1u);
  runMainQueue();
  ASSERT_EQ(manager().passes().size(), 2u);
  EXPECT_TRUE(manager().isInstalled("VKLeafstackOverrideWebViewAccessibility"));
}

TEST_F(MediamartTest, StarStringsInHalfStars) {
  using StarString = Value (*)(float);
  // The symbol is looked up by its plain name and cast by hand, so the compiler cannot check the
  // signature. Change this type together with the exported function.
  auto stars = reinterpret_cast<StarString>(dlsym(module("Mediamart"), "starStringForStarCount"));
  ASSERT_NE(stars, nullptr);
  struct Case {
    float rating;
    const char* expected;
  };
  // The fraction is rounded to tenths, each worth half a star: 0.3 gives 3 tenths, so 1.5 stars.
  // Values above 1 stop at 5 stars; negative ones and not-a-number give 0. Exactly one star takes
  // the singular.
  const std::vector<Case> cases = {
      {0.0f, "0 stars"}, {0.3f, "1.5 stars"}, {0.7f, "3.5 stars"}, {0.75f, "4 stars"},  // 7.5 tenths round to even, 8
      {0.25f, "1 star"},                                                                // 2.5 tenths round to even, 2
      {1.0f, "5 stars"}, {1.3f, "5 stars"},   {-0.4f, "0 stars"},  {std::numeric_limits<float>::quiet_NaN(), "0 stars"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rating);
    EXPECT_EQ(stars(k.rating).stringOr(), k.expected);
  }
}

TEST_F(MediamartTest, ContentLanguageIsTheStoresOnlyOnTheStoreApplication) {
  // Asked through the base class, yet this is the store's application object, because the fixture
  // created that one first.
  const Value app = AXSafeClassFromString("VLApplication").send("sharedApplication");
  EXPECT_TRUE(app.send("_accessibilityContentLanguage").isNil()) << "no store language set yet";
  AXSafeClassFromString("VKStoreController").send("sharedInstance").send("setStoreContentLanguage:", "fr");
  EXPECT_EQ(app.send("_accessibilityContentLanguage").stringOr(), "fr");
  // The store language is set by now, so nil here shows that the answer depends on the receiver
  // and not on a missing language.
  EXPECT_TRUE(make("VKItem").send("_accessibilityContentLanguage").isNil());
  EXPECT_TRUE(vl::makeView("VLView", {}).send("_accessibilityContentLanguage").isNil());
}

TEST_F(MediamartTest, ReloadingMediaStringsReachesOnlyHostsWithTheirOwnReload) {
  // Not related to any configuration class: having its own reloadStrings is enough to be reached.
  ClassBuilder("RefreshingThing").method("reloadStrings", "void()", [](Call& c) -> Value {
    storetest::record(c.self(), "reloadStrings");
    return {};
  });
  Value refreshing = make("RefreshingThing");
  refreshing.send("_accessibilityReloadMediaStrings");
  EXPECT_EQ(storetest::calls(refreshing), std::vector<std::string>{"reloadStrings"});
  Value plain = make("QNObject");
  plain.send("_accessibilityReloadMediaStrings");  // answers, does nothing
  EXPECT_TRUE(plain.send("reloadStrings").isNil());
}

TEST_F(MediamartTest, LocalizerReadsTheBundleFoundByIdentifier) {
  using Localizer = Value (*)(const Value&);
  auto localizer = reinterpret_cast<Localizer>(dlsym(module("Mediamart"), "accessibilityLocalizedString"));
  ASSERT_NE(localizer, nullptr);
  // The first check pins the English text itself; the second compares with the bundle's table and
  // holds whatever the wording.
  EXPECT_EQ(localizer(Value("explicit.content")).stringOr(), "Explicit");
  EXPECT_EQ(localizer(Value("featured.album")).stringOr(), text(kMediamart, "featured.album"));
}

}  // namespace
