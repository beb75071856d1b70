// The category cache file: header bytes, records, torn-record repair and
// refusals, on real files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/log/Log.h"
#include "services/appgenred/ZHCacheFormat.h"
#include "services/appgenred/ZHMutableCache.h"

namespace {

namespace fs = std::filesystem;
using zh::ZHCategory;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class CategoryCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/appgenred-cache-XXXXXX";
    fDir = mkdtemp(pattern);
    fPath = (fDir / "categories.cache").string();
  }
  void TearDown() override { fs::remove_all(fDir); }

  fs::path fDir;
  std::string fPath;
};

TEST(CacheFormat, KeyHash) {
  EXPECT_EQ(zhcache::keyHash("abc"), 0xF34C);
  EXPECT_EQ(zhcache::keyHash(""), 0x1CD9);
}

TEST_F(CategoryCacheTest, EmptyFileGetsTheHeaderAndNoRecords) {
  writeAll(fPath, "");
  ASSERT_TRUE(ZHMutableCache::initWithPath(fPath, "v2"));
  EXPECT_EQ(readAll(fPath), std::string("\xA7\x27\x1A\x91\x02v2", 7));
  auto reader = ZHCache::initWithPath(fPath, "v2");
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->categoryForBundleId("com.example.app"));
  EXPECT_EQ(reader->description(), "<ZHCache " + fPath + ">");
}

TEST_F(CategoryCacheTest, RecordsAreAppendedAndReadBack) {
  auto writer = ZHMutableCache::initWithPath(fPath, "1");
  ASSERT_TRUE(writer);
  ZHCategory games(zh::ZHCategoryIdentifierGames), travel(zh::ZHCategoryIdentifierTravel);
  ASSERT_TRUE(writer->setCategory(games, "abc"));
  ASSERT_TRUE(writer->setCategory(travel, "com.example.trips"));

  std::string bytes = readAll(fPath);
  const size_t start = 6;
  auto header = zhcache::decodeRecordHeader(reinterpret_cast<const uint8_t*>(bytes.data() + start));
  EXPECT_EQ(header.keyLength, 3);
  EXPECT_EQ(header.keyHash, 0xF34C);
  EXPECT_EQ(header.recordSize, header.dataLength + 3 + 10);
  EXPECT_EQ(header.valueHash, static_cast<uint16_t>(games.hash()));
  EXPECT_EQ(bytes.substr(start + 10 + header.dataLength, 3), "abc");

  auto reader = ZHCache::initWithPath(fPath, "1");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->categoryForBundleId("abc"), games);
  EXPECT_EQ(reader->categoryForBundleId("com.example.trips"), travel);
  EXPECT_EQ(writer->categoryForBundleId("abc"), games);  // the writer reads too
  EXPECT_FALSE(reader->categoryForBundleId("ab"));
}

TEST_F(CategoryCacheTest, NewestDuplicateWins) {
  auto writer = ZHMutableCache::initWithPath(fPath, "1");
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierGames), "com.example.app"));
  ASSERT_TRUE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierEducation), "com.example.app"));
  EXPECT_EQ(ZHCache::initWithPath(fPath, "1")->categoryForBundleId("com.example.app"),
            ZHCategory(zh::ZHCategoryIdentifierEducation));
}

TEST_F(CategoryCacheTest, TornLastRecordIsCutOffOnReopen) {
  {
    auto writer = ZHMutableCache::initWithPath(fPath, "1");
    ASSERT_TRUE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierGames), "com.example.first"));
    ASSERT_TRUE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierTravel), "com.example.second"));
  }
  const auto whole = fs::file_size(fPath);
  const auto firstEnd = readAll(fPath).find("com.example.first") + std::string("com.example.first").size();
  for (size_t cut : {size_t(1), size_t(18), whole - firstEnd - 5}) {  // last key byte, whole key, into the header
    SCOPED_TRACE(cut);
    {
      auto writer = ZHMutableCache::initWithPath(fPath, "1");
      ASSERT_TRUE(writer);
    }
    ASSERT_EQ(fs::file_size(fPath), whole);
    fs::resize_file(fPath, whole - cut);
    // A reader stops at the torn record; the one before stays readable.
    auto torn = ZHCache::initWithPath(fPath, "1");
    EXPECT_FALSE(torn->categoryForBundleId("com.example.second"));
    EXPECT_EQ(torn->categoryForBundleId("com.example.first"), ZHCategory(zh::ZHCategoryIdentifierGames));
    auto writer = ZHMutableCache::initWithPath(fPath, "1");
    ASSERT_TRUE(writer);
    EXPECT_EQ(fs::file_size(fPath), firstEnd);
    EXPECT_EQ(writer->categoryForBundleId("com.example.first"), ZHCategory(zh::ZHCategoryIdentifierGames));
    ASSERT_TRUE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierTravel), "com.example.second"));
    EXPECT_EQ(writer->categoryForBundleId("com.example.second"), ZHCategory(zh::ZHCategoryIdentifierTravel));
  }
}

TEST_F(CategoryCacheTest, HeaderMismatch) {
  {
    auto writer = ZHMutableCache::initWithPath(fPath, "1");
    ASSERT_TRUE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierGames), "com.example.app"));
  }
  platform::log::Capture capture;
  EXPECT_FALSE(ZHCache::initWithPath(fPath, "2"));  // another version: refused, no log
  EXPECT_FALSE(capture.contains("magic"));
  EXPECT_FALSE(ZHCache::initWithPath(fDir / "missing", "1"));
  EXPECT_FALSE(ZHCache::initWithPath(fPath, std::string(256, 'v')));
  EXPECT_FALSE(ZHMutableCache::initWithPath(fPath, std::string(256, 'v')));
  EXPECT_EQ(fs::file_size(fPath) > 6, true);  // a version that does not fit changes nothing

  // The writer starts a file of another version anew.
  ASSERT_TRUE(ZHMutableCache::initWithPath(fPath, "2"));
  EXPECT_EQ(readAll(fPath), std::string("\xA7\x27\x1A\x91\x01" "2", 6));

  writeAll(fPath, "garbage-bytes");
  EXPECT_FALSE(ZHCache::initWithPath(fPath, "2"));
  EXPECT_TRUE(capture.contains("Cache file magic number mismatch, expected 911a27a7, got"));
  ASSERT_TRUE(ZHMutableCache::initWithPath(fPath, "2"));
  EXPECT_EQ(readAll(fPath), std::string("\xA7\x27\x1A\x91\x01" "2", 6));
}

TEST_F(CategoryCacheTest, RecordsThatDoNotFitAreRefused) {
  auto writer = ZHMutableCache::initWithPath(fPath, "1");
  ASSERT_TRUE(writer);
  const auto size = fs::file_size(fPath);
  EXPECT_FALSE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierGames), std::string(70000, 'k')));
  EXPECT_FALSE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierGames), std::string(65530, 'k')));
  EXPECT_FALSE(writer->setCategory(ZHCategory(std::string(70000, 'c')), "com.example.big"));
  EXPECT_FALSE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierGames), ""));
  EXPECT_EQ(fs::file_size(fPath), size);
  ASSERT_TRUE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierGames), "com.example.app"));
  EXPECT_EQ(writer->categoryForBundleId("com.example.app"), ZHCategory(zh::ZHCategoryIdentifierGames));
}

TEST_F(CategoryCacheTest, SameHashAndLengthDifferentKeysDoNotMatch) {
  // Find two keys of one length whose folded hashes collide.
  std::map<uint16_t, std::string> seen;
  std::string a, b;
  for (int i = 0; a.empty(); ++i) {
    std::string key = "com.k" + std::to_string(100000 + i);
    auto [it, inserted] = seen.emplace(zhcache::keyHash(key), key);
    if (!inserted) {
      a = it->second;
      b = key;
    }
  }
  ASSERT_EQ(a.size(), b.size());
  auto writer = ZHMutableCache::initWithPath(fPath, "1");
  ASSERT_TRUE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierGames), a));
  EXPECT_FALSE(writer->categoryForBundleId(b));
  EXPECT_TRUE(writer->categoryForBundleId(a));
}

TEST_F(CategoryCacheTest, ZeroDataLengthEndsEveryLookup) {
  auto writer = ZHMutableCache::initWithPath(fPath, "1");
  ASSERT_TRUE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierGames), "com.example.before"));
  writer.reset();
  // A record without data (written by an older writer), then a good one.
  std::string bytes = readAll(fPath);
  uint8_t empty[10];
  zhcache::encodeRecordHeader({13, 3, zhcache::keyHash("abc"), 0, 0}, empty);
  bytes.append(reinterpret_cast<char*>(empty), 10).append("abc");
  writeAll(fPath, bytes);
  writer = ZHMutableCache::initWithPath(fPath, "1");
  ASSERT_TRUE(writer->setCategory(ZHCategory(zh::ZHCategoryIdentifierTravel), "com.example.after"));
  EXPECT_TRUE(writer->categoryForBundleId("com.example.before"));
  EXPECT_FALSE(writer->categoryForBundleId("com.example.after"));
}

}  // namespace
