#include "fonts/glyphkeeper/tests/FontTestSupport.h"
#include "platform/apprecords/ApplicationProxy.h"
#include "platform/clock/Clock.h"
#include "platform/core/PropertyList.h"
#include "platform/fontframework/VJFont.h"
#include "platform/log/Log.h"

namespace glyphkeeper::testing {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

constexpr const char* kProvider = "com.example.fontshop";

class ProviderTest : public ::testing::Test {
 protected:
  Glyphkeeper keeper() { return Glyphkeeper(root.prefs(), daemonClient()); }
  Dictionary cache() {
    return platform::fonts::VJFontReadCacheInfo(platform::fonts::VJFontCopyUserFontsCacheInfoFileURL()).value_or(Dictionary{});
  }
  size_t disabledCount() {
    size_t n = 0;
    for (const auto& [path, entry] : cache()) n += entry["disabled"].boolValue();
    return n;
  }
  // An installed app whose Info.plist holds `info` plus its identifier.
  void installApp(const std::string& identifier, Dictionary info) {
    info.set("ZBBundleIdentifier", identifier);
    fs::path bundle = root / ("/var/containers/Bundle/Application/" + identifier + "/App.app");
    fs::create_directories(bundle);
    ASSERT_EQ(platform::writePropertyList(bundle / "Info.plist", Value(std::move(info))), "");
  }
  TempRoot root;
};

TEST_F(ProviderTest, DirectoryNamesAreCreatedOnceAndResolveBack) {
  std::string name = keeper().directoryNameFromIdentifier(std::string(kProvider));
  EXPECT_EQ(name.size(), 36u);
  EXPECT_EQ(keeper().directoryNameFromIdentifier(std::string(kProvider)), name);
  EXPECT_EQ(keeper().identifierFromDirectoryName(name), std::string(kProvider));
  EXPECT_FALSE(keeper().identifierFromDirectoryName("no-such-name"));
  EXPECT_EQ(keeper().directoryNameFromIdentifier(std::nullopt), "UserFonts");
  EXPECT_EQ(keeper().knownFontProviders(), (Array{Value(kProvider)}));
}

TEST_F(ProviderTest, SynchronizingForgetsProvidersWithoutFiles) {
  Glyphkeeper k = keeper();
  std::string empty = k.FontProviderDirectoryURL(std::string("com.example.empty"));
  std::string busy = k.FontProviderDirectoryURL(std::string("com.example.busy"));
  k.FontProviderDirectoryURL(std::string("com.example.nofolder"));
  fs::create_directories(empty);
  writeFile(fs::path(busy) / "notes.txt", "not a font");
  EXPECT_TRUE(k.synchronizeFontProviders());
  EXPECT_EQ(k.knownFontProviders(), (Array{Value("com.example.busy")}));
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_TRUE(fs::exists(busy));
}

TEST_F(ProviderTest, SuspensionDisablesAndResumingEnablesEveryDisabledFile) {
  keeper().installFonts({fontInfo(kTrueType, 0)}, std::string(kProvider), true);
  keeper().installFonts({fontInfo(kTrueTypeBold, 1)}, std::string(kProvider), false);
  ASSERT_EQ(disabledCount(), 1u);

  keeper().suspendFontProvider(kProvider);
  EXPECT_EQ(disabledCount(), 2u);
  double first = *root.prefs().value("suspended")->dictionaryValue().find(kProvider)->dateValue();
  keeper().suspendFontProvider(kProvider);
  EXPECT_EQ(*root.prefs().value("suspended")->dictionaryValue().find(kProvider)->dateValue(), first);
  EXPECT_EQ(keeper().suspendedFontProviders(), (Array{Value(kProvider)}));

  // Re-enabling files leaves the provider recorded as suspended.
  auto resumed = keeper().resumeSuspendedFontFiles();
  ASSERT_TRUE(resumed);
  EXPECT_TRUE(resumed->contains(kProvider));
  EXPECT_EQ(disabledCount(), 0u);
  EXPECT_EQ(keeper().suspendedFontProviders().size(), 1u);

  // The provider's next use resumes it for good.
  keeper().suspendFontProvider(kProvider);
  keeper().registeredFontsInfoForIdentifier(std::string(kProvider), true);
  EXPECT_TRUE(keeper().suspendedFontProviders().empty());
  EXPECT_EQ(disabledCount(), 0u);
}

TEST_F(ProviderTest, ResumingWithoutSuspensionRecordsChangesNothing) {
  keeper().installFonts({fontInfo(kTrueType, 0)}, std::string(kProvider), false);
  keeper().resumeFontProvider(kProvider);
  EXPECT_EQ(disabledCount(), 1u);
  keeper().suspendFontProvider("com.example.nofonts");
  EXPECT_EQ(keeper().suspendedFontProviders(), (Array{Value("com.example.nofonts")}));
  EXPECT_EQ(disabledCount(), 1u);
}

TEST_F(ProviderTest, FamilyCountersAccumulateAndResetWhenRead) {
  keeper().installFonts({fontInfo(kTrueType, 0), fontInfo(kTrueTypeBold, 1), fontInfo(kOpenTypeCFF, 2)},
                        std::string(kProvider), true);
  Dictionary byFamily;
  byFamily.set("QNFontFamilyAttribute", "FreeSerif");
  keeper().uninstallFonts({Value(byFamily)}, std::string(kProvider));
  uint64_t installed = 9, removed = 9;
  keeper().retriveInstalledFontFamilies(&installed, &removed);
  EXPECT_EQ(installed, 2u);  // DejaVu Sans, FreeSerif
  EXPECT_EQ(removed, 1u);
  keeper().retriveInstalledFontFamilies(&installed, &removed);
  EXPECT_EQ(installed, 0u);
  EXPECT_EQ(removed, 0u);
}

TEST_F(ProviderTest, SubscriptionReportTakesOnlyConsistentDeclarations) {
  auto declaration = [](Dictionary support, const std::string& urlName, Array schemes) {
    Dictionary type;
    type.set("ZBBundleURLName", urlName);
    type.set("ZBBundleURLSchemes", Value(std::move(schemes)));
    Dictionary info;
    info.set("FontProviderSubscriptionSupportInfo", Value(std::move(support)));
    info.set("ZBBundleURLTypes", Value(Array{Value(std::move(type))}));
    return info;
  };
  Dictionary good{{"warn", Value(3)}, {"expire", Value(10)}, {"url", Value("shop")}, {"scheme", Value("shopfonts")}};
  struct Case {
    std::string id;
    Dictionary info;
    bool reported;
    std::vector<std::string> messages;
  };
  Dictionary noURL = good, noBoth = good, warnText = good;
  noURL.remove("url");
  noBoth.remove("url");
  noBoth.remove("scheme");
  warnText.set("warn", "3");
  std::vector<Case> cases = {
      {"com.example.good", declaration(good, "shop", {Value("shopfonts")}), true, {}},
      {"com.example.nourl", declaration(noURL, "shop", {Value("shopfonts")}), false, {"url is missing"}},
      {"com.example.noboth", declaration(noBoth, "shop", {}), false, {"url is missing", "scheme is missing"}},
      {"com.example.noscheme", declaration(good, "shop", {Value("other")}), false,
       {"scheme \"shopfonts\" is not defined in ZBBundleURLSchemes"}},
      {"com.example.nourltype", declaration(good, "elsewhere", {Value("shopfonts")}), false,
       {"url \"shop\" is not defined in kZBBundleURLNameKey"}},
      {"com.example.warntext", declaration(warnText, "shop", {Value("shopfonts")}), false, {}},
  };
  for (auto& c : cases) {
    installApp(c.id, c.info);
    keeper().directoryNameFromIdentifier(c.id);
  }
  keeper().directoryNameFromIdentifier(std::string("com.example.notinstalled"));
  platform::log::Capture capture;
  SubscriptionReport report = keeper().fontProvidersSubscriptionSupportInfo();
  ASSERT_TRUE(report.providers);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(report.providers->contains(c.id), c.reported);
    for (const auto& m : c.messages) EXPECT_TRUE(capture.contains("FontProvider subscription support: " + m)) << m;
  }
  EXPECT_EQ(capture.count("url is missing"), 2u);
  EXPECT_EQ(capture.count("not defined in kZBBundleURLNameKey"), 1u);
  const Value& entry = *report.providers->find("com.example.good");
  EXPECT_EQ(entry.size(), 7u);
  EXPECT_EQ(entry["warn"], Value(3));
  EXPECT_FALSE(entry["test"].boolValue());
  EXPECT_NEAR(entry["elapsed"].doubleValue(), 0.0, 1.0);
  EXPECT_NEAR(*entry["lastAccessed"].dateValue(), platform::clock::calendarSeconds(), 60.0);
}

TEST_F(ProviderTest, ProfileFontFamiliesAreCountedFromTheAddedFontCache) {
  EXPECT_EQ(keeper().countProfileFonts(), 0u);
  Dictionary cacheFile;
  cacheFile.set("/a.ttf", Value(Dictionary{{"familyName", Value(Dictionary{{"A-Bold", Value("A")}, {"A", Value("A")}})}}));
  cacheFile.set("/b.ttf", Value(Dictionary{{"familyName", Value(Dictionary{{"B", Value("B")}})}}));
  fs::create_directories(root / "/var/user/Library/Fonts");
  ASSERT_EQ(platform::writePropertyList(root / "/var/user/Library/Fonts/AddedFontCache.plist", Value(cacheFile)), "");
  EXPECT_EQ(keeper().countProfileFonts(), 2u);
}

}  // namespace
}  // namespace glyphkeeper::testing
