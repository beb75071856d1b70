#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/assetstore/AssetStore.h"
#include "platform/core/PropertyList.h"

namespace platform::assets {
namespace {

namespace fs = std::filesystem;
constexpr const char* kType = "com.orvane.Parcelbay.Font7";

class AssetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "assetstore-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    setenv("LUMARO_ROOT", root.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("LUMARO_ROOT");
    fs::remove_all(root);
  }
  void install(const std::string& id) {
    fs::create_directories(fs::path(assetTypeDirectory(kType)) / id / "AssetData");
    std::ofstream(fs::path(assetTypeDirectory(kType)) / id / "AssetData" / "font.ttf") << "x";
  }
  void catalog(Array assets) {
    fs::create_directories(fs::path(catalogFile(kType)).parent_path());
    ASSERT_EQ(writePropertyList(catalogFile(kType), Value(Dictionary{{"assets", Value(std::move(assets))}})), "");
  }
  static Value entry(const std::string& id, int64_t state, Dictionary attributes = {}) {
    return Value(Dictionary{{"identifier", Value(id)}, {"state", Value(state)}, {"attributes", Value(std::move(attributes))}});
  }
  static std::vector<std::string> ids(const AssetQueryResult& r) {
    std::vector<std::string> out;
    for (const auto& a : r.results) out.push_back(a.identifier);
    return out;
  }
  fs::path root;
};

TEST_F(AssetStoreTest, QueriesSelectByStateAndAttributes) {
  EXPECT_EQ(assetTypeDirectory(kType), (root / "var/Parcelbay/AssetsV2/com_orvane_Parcelbay_Font7/").string());
  install("installed");
  install("local-only");
  install("retired");
  fs::create_directories(fs::path(assetTypeDirectory(kType)) / "empty" / "AssetData");
  catalog({entry("installed", 0, {{"type", Value("FontAccess")}}), entry("offered", 1), entry("retired", 3)});
  struct Case {
    uint32_t types;
    std::vector<std::string> ids;
  };
  for (const auto& c : std::vector<Case>{{1, {"installed", "local-only"}},
                                         {2, {"offered"}},
                                         {6, {"offered", "retired"}},
                                         {7, {"installed", "offered", "retired", "local-only"}}}) {
    SCOPED_TRACE(c.types);
    AssetQueryResult r = queryAssets(kType, c.types);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(ids(r), c.ids);
  }
  EXPECT_EQ(ids(queryAssets(kType, 7, {{"type", Value("FontAccess")}})), std::vector<std::string>{"installed"});
}

TEST_F(AssetStoreTest, PurgeRemovesOnlyStoreFoldersAndDamagedCatalogsFailQueries) {
  install("retired");
  catalog({entry("retired", 3)});
  AssetQueryResult r = queryAssets(kType, kAssetReturnObsolete);
  ASSERT_EQ(r.results.size(), 1u);
  EXPECT_EQ(purgeAsset(r.results[0]), 0);
  EXPECT_FALSE(fs::exists(r.results[0].path));
  AssetRecord outside = r.results[0];
  outside.path = root.string();
  EXPECT_NE(purgeAsset(outside), 0);
  EXPECT_TRUE(fs::exists(root));

  std::ofstream(catalogFile(kType)) << "{ damaged";
  EXPECT_FALSE(queryAssets(kType, 7).ok);
  EXPECT_EQ(downloadCatalog(kType), 1);
  fs::remove(catalogFile(kType));
  EXPECT_EQ(downloadCatalog(kType), 0);
}

}  // namespace
}  // namespace platform::assets
