#include <sys/stat.h>

#include "fonts/glyphkeeper/FontRegistrationInfo.h"
#include "fonts/glyphkeeper/Shared/FontFolders.h"
#include "fonts/glyphkeeper/tests/FontTestSupport.h"
#include "platform/fontframework/PropertyListFile.h"

namespace glyphkeeper::testing {
namespace {

using platform::Dictionary;
using platform::Value;

Dictionary info(const std::string& url) {
  Dictionary d;
  d.set("QNZHFontFileURLAttribute", url);
  return d;
}

TEST(FontFoldersTest, PredicatesArePlainPrefixTestsUnderTheRoot) {
  TempRoot root;
  std::string base = root.path().string();
  struct Case {
    std::string path;
    bool installed, asset, profile, downloaded;
  };
  std::vector<Case> cases = {
      {base + "/var/user/Library/UserFonts/FontFiles/A/B", true, false, false, false},
      {base + "/var/user/Library/UserFonts/FontFiles", false, false, false, false},
      {base + "/var/user/Library/UserFonts/FontAssets/X/f.ttf", false, true, false, false},
      {base + "/var/user/Library/Fonts/Managed/f.ttf", false, false, true, false},
      {base + "/var/Parcelbay/AssetsV2/com_orvane_Parcelbay_Font7/a/AssetData/f.ttf", false, false, false, true},
      {base + "/var/user/library/userfonts/fontfiles/A/B", false, false, false, false},
      {"/var/user/Library/UserFonts/FontFiles/A/B", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(glyphcast::IsPathUserInstalledFontFile(c.path), c.installed);
    EXPECT_EQ(glyphcast::IsPathRegisteredFontAssetFontFile(c.path), c.asset);
    EXPECT_EQ(glyphcast::IsPathConfigurationProfileFontFile(c.path), c.profile);
    EXPECT_EQ(glyphcast::IsPathFontAssetFontFile(c.path), c.downloaded);
  }
  // A path that reaches the folder through a symbolic link is not inside it.
  fs::create_directories(root / "/var/user/Library/UserFonts/FontFiles");
  fs::create_directory_symlink(root / "/var/user/Library/UserFonts/FontFiles", root / "/link");
  EXPECT_FALSE(glyphcast::IsPathUserInstalledFontFile(base + "/link/A/B"));
  EXPECT_EQ(glyphcast::UserInstalledFontFileDirectoryPath(), base + "/var/user/Library/UserFonts/FontFiles/");
  EXPECT_EQ(glyphcast::UserInstalledFontFileDirectoryURL(), "file://" + base + "/var/user/Library/UserFonts/FontFiles/");
}

TEST(FontRegistrationInfoTest, SourcesMatchAfterTheAppBundleOnly) {
  TempRoot root;
  std::string folder = (root / "/var/user/Library/UserFonts/FontFiles/P").string();
  FontRegistrationInfo record(folder);
  std::string first = record.uuidNameForFontInfo(info("file:///containers/AAA/Shop.app/Fonts/a.ttf"));
  EXPECT_EQ(record.uuidNameForFontInfo(info("file:///containers/AAA/Shop.app/Fonts/a.ttf")), first);
  struct Case {
    std::string url;
    bool known;
  };
  for (const auto& c : std::vector<Case>{{"file:///containers/BBB/Shop.app/Fonts/a.ttf", true},
                                         {"file:///containers/BBB/Other.app/Fonts/a.ttf", true},
                                         {"file:///containers/AAA/Shop.app/Fonts/b.ttf", false},
                                         {"file:///plain/a.ttf", false}}) {
    SCOPED_TRACE(c.url);
    std::optional<std::string> uuid;
    EXPECT_EQ(record.isKnownSourceFileURL(c.url, &uuid), c.known);
    EXPECT_EQ(uuid.has_value(), c.known);
  }
  std::string plain = record.uuidNameForFontInfo(info("file:///plain/a.ttf"));
  EXPECT_TRUE(record.isKnownSourceFileURL("file:///plain/a.ttf"));
  EXPECT_FALSE(record.isKnownSourceFileURL("file:///plain/./a.ttf"));
  EXPECT_NE(plain, first);
  EXPECT_EQ(record.count(), 2u);
}

TEST(FontRegistrationInfoTest, IgnoredLocationsAreStoredWithoutURLFlagOrBytes) {
  TempRoot root;
  FontRegistrationInfo record((root / "/var/user/Library/UserFonts/FontFiles/P").string());
  Dictionary d = info("file:///x/a.ttf");
  d.set("ZHFontIgnoreURLLocationAttribute", true);
  d.set("ZHFontAssetDataAttribute", Value::ofData("bytes"));
  d.set("QNFontNameAttribute", "A");
  std::string name = record.uuidNameForFontInfo(d);
  auto stored = record.fontInfoForUUID(name);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, (Dictionary{{"QNFontNameAttribute", Value("A")}}));
  EXPECT_NE(record.uuidNameForFontInfo(d), name);
}

TEST(FontRegistrationInfoTest, UpdateWritesOnlyExistingFilesAndRemovesAnEmptyRecord) {
  TempRoot root;
  std::string folder = (root / "/var/user/Library/UserFonts/FontFiles/P").string();
  std::string file = FontRegistrationInfo::dictionaryFileURLForTargetDirectoryURL(folder);
  EXPECT_EQ(file, (root / "/var/user/Library/UserFonts/P.plist").string());
  fs::create_directories(folder);
  std::string present, missing;
  {
    FontRegistrationInfo record(folder);
    Dictionary a = info("file:///a.ttf");
    a.set("parameterIndexes", Value(platform::Array{Value(int64_t(0))}));
    a.set("ZHFontRegistrationUserInfoAttribute", "tag");
    present = record.uuidNameForFontInfo(a);
    missing = record.uuidNameForFontInfo(info("file:///b.ttf"));
    writeFile(fs::path(folder) / present, "x");
    record.update();
    EXPECT_EQ(record.count(), 2u);  // the entry without a file still counts in memory
  }
  auto read = platform::fonts::readPlistFile(file);
  ASSERT_TRUE(read.value.isDictionary());
  EXPECT_EQ(read.value.size(), 1u);
  EXPECT_FALSE(read.value[present].find("parameterIndexes"));
  {
    FontRegistrationInfo record(folder);
    EXPECT_EQ(record.uuidsForUserInfo(std::string("tag")), (std::vector<std::string>{present}));
    EXPECT_FALSE(record.uuidsForUserInfo(std::nullopt));
    EXPECT_TRUE(record.isKnownDestinationFileURL(platform::fonts::fileURLString(folder + "/" + present)));
    std::optional<std::string> untouched = std::string("kept");
    EXPECT_FALSE(record.isKnownDestinationFileURL(
        platform::fonts::fileURLString((root / "/var/user/Library/UserFonts/FontFiles/Q/").string() + present), &untouched));
    EXPECT_EQ(untouched, std::string("kept"));
    record.update();  // not modified: the file stays
    EXPECT_TRUE(fs::exists(file));
    record.removeUUIDName(present);
    record.update();
  }
  EXPECT_FALSE(fs::exists(file));
}

TEST(FontRegistrationInfoTest, RecordsOfTheWrongTypeReadAsEmpty) {
  TempRoot root;
  std::string folder = (root / "/var/user/Library/UserFonts/FontFiles/P").string();
  std::string file = FontRegistrationInfo::dictionaryFileURLForTargetDirectoryURL(folder);
  for (const std::string& content : {std::string("[1, 2, 3]"), std::string("{ not json"), std::string("\"text\"")}) {
    SCOPED_TRACE(content);
    writeFile(file, content);
    FontRegistrationInfo record(folder);
    EXPECT_EQ(record.count(), 0u);
    EXPECT_FALSE(record.isKnownSourceFileURL("file:///a.ttf"));
  }
}

}  // namespace
}  // namespace glyphkeeper::testing

#include "fonts/glyphkeeper/Shared/FontProviderFunctions.h"

namespace glyphkeeper::testing {
namespace {

TEST(FontProviderFunctionsTest, RequestsCompleteWithAnEmptyArrayAndAssetsNeedAPath) {
  TempRoot root;
  for (const auto& names : {platform::Array{}, platform::Array{platform::Value("DejaVuSans")}}) {
    std::optional<platform::Array> got;
    glyphcast::OZFontProviderRequestFonts(names, [&](const platform::Array& a) { got = a; });
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty());
  }
  EXPECT_FALSE(glyphcast::OZFontProviderSynchronizeFontAsset("not a url"));
  EXPECT_FALSE(glyphcast::OZFontProviderSynchronizeFontAsset("file:///nowhere/AssetData/a.ttf"));  // no daemon
}

}  // namespace
}  // namespace glyphkeeper::testing
