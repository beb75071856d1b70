// Text utilities: word distance, word-break tables, encoding detection over
// iconv-made fixtures, Arabic normalisation, the directory walk and the log.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "services/lexicond/FileUtilities.h"
#include "services/lexicond/NXVLog.h"
#include "services/lexicond/TextUtilities.h"
#include "services/lexicond/WordBreakTable.h"

namespace {

namespace enc = lexicond::support;

// An inserted letter costs 1 and a substituted one 2, the same as a removal plus an insertion.
// Marks are cheaper, but their place counts: a fatha after the last letter adds 0.1, while the
// same fatha before the first letter adds a full 1.0.
TEST(DistanceBetweenWordsTest, WeightsFollowTheArabicMarks) {
  struct Case {
    const char* what;
    std::u16string a, b;
    double distance;
  };
  const std::vector<Case> cases = {
      {"equal words", u"kitab", u"kitab", 0.0},
      {"one substitution", u"a", u"b", 2.0},
      {"empty against three letters", u"", u"abc", 3.0},
      {"three letters against empty", u"abc", u"", 3.0},
      {"both empty", u"", u"", 0.0},
      {"one inserted letter", u"cat", u"cart", 1.0},
      {"mark appended", u"\u0643\u062A\u0628", u"\u0643\u062A\u0628\u064E", 0.1},
      {"mark prepended", u"\u0643\u062A\u0628", u"\u064E\u0643\u062A\u0628", 1.0},
      {"two marks differ", u"\u0643\u064E", u"\u0643\u064F", 0.02},
      {"mark against letter", u"\u0643\u064E", u"\u0643\u0628", 1.0},
      // Decomposition: the precomposed letter is letter plus mark.
      {"precomposed against base", u"\u0623", u"\u0627", 0.1},
      {"precomposed Latin", u"\u00E9", u"e\u0301", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Weights such as 0.1 and 0.02 have no exact binary form, so the sums are compared within a
    // small tolerance.
    EXPECT_NEAR(DistanceBetweenWords(c.a, c.b), c.distance, 1e-9);
  }
}

// The table needs one entry more than the range is long, because a closing -1 follows the last
// position. The buffer is filled with 7, which no expected table contains, so an entry that the
// call leaves unwritten makes the comparison fail.
std::vector<int64_t> table(std::u16string_view text, size_t location, size_t length,
                           const std::string& locale = "en_US") {
  std::vector<int64_t> out(length + 1, 7);
  BuildWordBreakTable(text, location, length, locale, out.data());
  return out;
}

TEST(WordBreakTableTest, MarksWordStartsAndInsides) {
  struct Case {
    const char* what;
    std::u16string text;
    size_t location, length;
    std::vector<int64_t> expected;
  };
  // In a table 1 marks the start of a word, 0 a later position in it and -1 a position outside
  // words. For "hi you" that gives 1, 0 for "hi", -1 for the space, 1, 0, 0 for "you" and the
  // closing -1. Entries count from the start of the range, not of the text: "hello" at location 4
  // still begins at entry 0.
  const std::vector<Case> cases = {
      {"one word of five letters", u"hello", 0, 5, {1, 0, 0, 0, 0, -1}},
      {"two words", u"hi you", 0, 6, {1, 0, -1, 1, 0, 0, -1}},
      {"punctuation is no word", u"ok, go", 0, 6, {1, 0, -1, -1, 1, 0, -1}},
      {"numbers are words", u"a 42", 0, 4, {1, -1, 1, 0, -1}},
      {"a range inside the text", u"say hello now", 4, 5, {1, 0, 0, 0, 0, -1}},
      {"a range beyond the text", u"ab", 0, 4, {1, 0, -1, -1, -1}},
      {"empty", u"", 0, 0, {-1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(table(c.text, c.location, c.length), c.expected);
  }
}

TEST(WordBreakTableTest, ChineseAndJapaneseWordsStayUncovered) {
  // The three Japanese characters and the space stay at -1, and the Latin word after them is still
  // marked from entry 4 on.
  auto out = table(u"\u65E5\u672C\u8A9E abc", 0, 7, "ja_JP");
  EXPECT_EQ(out, (std::vector<int64_t>{-1, -1, -1, -1, 1, 0, 0, -1}));
}

// Without LUMARO_SOURCE_DIR the path starts at the working directory, so the tests must then run
// from the source root. A file that cannot be opened fails the test but still returns an empty
// string, and the caller goes on with that.
std::string fixture(const std::string& name) {
  const char* source = std::getenv("LUMARO_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/services/lexicond/tests/fixtures/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DetectEncodingTest, IconvFixtures) {
  const std::map<std::string, enc::StringEncoding> cases = {
      {"japanese.sjis.txt", enc::kStringEncodingShiftJIS},
      {"japanese.eucjp.txt", enc::kStringEncodingEUCJP},
      {"japanese.iso2022jp.txt", enc::kStringEncodingISO2022JP},
      {"japanese.utf8.txt", enc::kStringEncodingUTF8},
      {"japanese.utf16.txt", enc::kStringEncodingUTF16LE},
      {"chinese.gb18030.txt", enc::kStringEncodingGB18030},
      {"chinese.big5.txt", enc::kStringEncodingBig5},
      {"russian.koi8r.txt", enc::kStringEncodingKOI8R},
      {"russian.cp1251.txt", enc::kStringEncodingWindowsCyrillic},
      {"french.latin1.txt", enc::kStringEncodingISOLatin1},
  };
  // Only the bytes reach the detector; the file name serves to find the fixture and to label a
  // failure.
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    std::string bytes = fixture(name);
    EXPECT_EQ(DetectEncodingOfStringData(platform::Bytes(bytes.begin(), bytes.end())), expected);
  }
}

TEST(DetectEncodingTest, NothingDetectedIsInvalid) {
  EXPECT_EQ(DetectEncodingOfStringData({}), enc::kStringEncodingInvalid);
  // A name the platform has no encoding for.
  EXPECT_EQ(enc::stringEncodingForIANACharSetName("IBM424_rtl"), enc::kStringEncodingInvalid);
  // Lower-case names and aliases are accepted too: "latin1" gives the same encoding as ISO Latin
  // 1.
  EXPECT_EQ(enc::stringEncodingForIANACharSetName("shift_jis"), enc::kStringEncodingShiftJIS);
  EXPECT_EQ(enc::stringEncodingForIANACharSetName("latin1"), enc::kStringEncodingISOLatin1);
}

TEST(ArabicNormalizationTest, FlagChoosesTheMarkSet) {
  // alef with hamza above (decomposes to alef + U+0654), fatha, shadda,
  // small high ligature U+06DF, superscript alef.
  const std::u16string word = u"\u0623\u064E\u0644\u0651\u06DF\u0670\u0628";
  struct Case {
    int flag;
    std::u16string expected;
  };
  // After decomposition the word is U+0627 U+0654 U+064E U+0644 U+0651 U+06DF U+0670 U+0628. Flag
  // 1 strips all five marks and leaves the three letters; flag 0 strips fatha, shadda and
  // superscript alef but keeps U+0654 and U+06DF.
  for (const auto& c : std::vector<Case>{{1, u"\u0627\u0644\u0628"}, {0, u"\u0627\u0654\u0644\u06DF\u0628"}}) {
    SCOPED_TRACE(c.flag);
    // The call changes its argument in place, so each flag gets a fresh copy of the word.
    std::u16string text = word;
    ASSERT_TRUE(ExtraNormalizeStringForArabic(text, c.flag));
    EXPECT_EQ(text, c.expected);
  }
  std::u16string latin = u"caf\u00E9";
  ASSERT_TRUE(ExtraNormalizeStringForArabic(latin, 1));
  // Latin text is decomposed as well, but its accent stays even with flag 1: the stripping
  // concerns the Arabic marks.
  EXPECT_EQ(latin, u"cafe\u0301");
}

TEST(ContainsLatinAlphabetsTest, AsciiLettersOnly) {
  EXPECT_FALSE(ContainsLatinAlphabets(u""));
  EXPECT_FALSE(ContainsLatinAlphabets(u"123 \u00E9\u0643"));
  EXPECT_TRUE(ContainsLatinAlphabets(u"\u0643z"));
  EXPECT_TRUE(ContainsLatinAlphabets(u"Q"));
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/lexicond-walk-XXXXXX";
    fPath = ::mkdtemp(pattern);
  }
  // remove_all deletes symbolic links themselves and not what they point to, so clearing one
  // directory leaves the target of a link in it alone.
  ~TempDir() { std::filesystem::remove_all(fPath); }
  const std::filesystem::path& path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

// State handed to the callback through its untyped context pointer. `top` must be the path the
// walk starts from, spelled the same way, because the callback cuts that prefix off by length.
struct Walk {
  std::map<std::string, int> seen;  // path relative to the top -> isDirectory
  std::string top;
  std::string skip;                 // directory not to descend into
};

int record(const char* path, int isDirectory, void* context) {
  auto* walk = static_cast<Walk*>(context);
  // The extra 1 drops the slash: with top "/tmp/x" the path "/tmp/x/a/b" becomes "a/b". This
  // relies on the walk reporting entries below the top and not the top itself.
  std::string relative = std::string(path).substr(walk->top.size() + 1);
  walk->seen[relative] = isDirectory;
  // The return value steers the walk: 0 keeps it out of this directory, 1 lets it go on. The entry
  // is recorded before that, so a skipped directory still appears in `seen`.
  return relative == walk->skip ? 0 : 1;
}

TEST(IterateDirectoryTest, WalksWithoutFollowingLinksOrHiddenNames) {
  TempDir top, outside;
  auto p = top.path();
  std::filesystem::create_directories(p / "a/b");
  std::filesystem::create_directories(p / "skipped/inner");
  std::filesystem::create_directories(p / ".hidden");
  std::ofstream(p / "a/b/file.txt") << "x";
  std::ofstream(p / ".dotfile") << "x";
  std::ofstream(p / ".hidden/secret") << "x";
  std::ofstream(outside.path() / "elsewhere") << "x";
  // Following this link would add "link/elsewhere" to the result, and following the next one would
  // lead back to the top and round again.
  std::filesystem::create_directory_symlink(outside.path(), p / "link");
  std::filesystem::create_directory_symlink(p, p / "a/loop");
  // 255 bytes is the usual limit for a single file name, so this checks that the longest name
  // arrives whole.
  std::string longName(255, 'n');
  std::ofstream(p / longName) << "x";

  Walk walk{{}, p.string(), "skipped"};
  EXPECT_EQ(IterateDirectory(p.string(), record, &walk), 0);
  // Links to directories are reported with 0, like files. "skipped" is listed but "skipped/inner"
  // is not, and hidden names are absent together with what lies below them.
  const std::map<std::string, int> expected = {
      {"a", 1}, {"a/b", 1}, {"a/b/file.txt", 0}, {"a/loop", 0}, {"link", 0}, {"skipped", 1}, {longName, 0}};
  EXPECT_EQ(walk.seen, expected);

  Walk none{{}, p.string(), ""};
  // A missing directory also returns 0 and calls nothing back, so the result does not tell it from
  // an empty one.
  EXPECT_EQ(IterateDirectory((p / "missing").string(), record, &none), 0);
  EXPECT_TRUE(none.seen.empty());
}

TEST(ItemExistsTest, PathsAndFileUrls) {
  TempDir dir;
  auto file = dir.path() / "a file";
  std::ofstream(file) << "x";
  EXPECT_TRUE(ItemExistsAtPath(dir.path().string(), true));
  EXPECT_TRUE(ItemExistsAtPath(file.string(), false));
  EXPECT_FALSE(ItemExistsAtPath(file.string(), true));
  EXPECT_FALSE(ItemExistsAtPath((dir.path() / "none").string(), false));

  const std::string base = "file://" + dir.path().string();
  EXPECT_TRUE(ItemExistsAtURL(base + "/"));
  EXPECT_TRUE(ItemExistsAtURL(base + "/a%20file"));
  EXPECT_FALSE(ItemExistsAtURL(base + "/a%20file/")) << "a directory URL names a directory";
  EXPECT_FALSE(ItemExistsAtURL("https://example.invalid/"));
  // Repeated slashes name the root directory, which exists, so this false does not come from a
  // missing item but from the form of the URL.
  EXPECT_FALSE(ItemExistsAtURL("file://" + std::string(1100, '/')));
  // The trailing slash is dropped, except for the root, where it is the whole path. Escapes are
  // decoded, so "%2F" becomes a real separator, and an encoded NUL, which would end a C string
  // early, gives no value.
  EXPECT_EQ(CopyFileObjectIdentifierAtURL("file:///var/user/Library/"), "/var/user/Library");
  EXPECT_EQ(CopyFileObjectIdentifierAtURL("file://localhost/a%2Fb"), "/a/b");
  EXPECT_EQ(CopyFileObjectIdentifierAtURL("file:///"), "/");
  EXPECT_EQ(CopyFileObjectIdentifierAtURL("file:///a%00b"), std::nullopt);
}

TEST(NXVLogTest, TypesChooseTheCategory) {
  // The capture has to exist before the first NXVLog call, since the records are read back from
  // it.
  platform::log::Capture capture;
  struct Case {
    int type;
    const char* category;
    platform::log::Level level;
  };
  const std::vector<Case> cases = {{1, "nxv_info", platform::log::Level::Info},
                                   {2, "nxv_debug", platform::log::Level::Debug},
                                   {16, "nxv_error", platform::log::Level::Error},
                                   {17, "nxv_fault", platform::log::Level::Fault},
                                   {0, "nxv_log", platform::log::Level::Default},
                                   {5, "nxv_log", platform::log::Level::Default}};
  // One format covers several conversions: "%@" takes a C string here, a null "%s" prints
  // "(null)", and "%5.2f" pads 1.50 to five characters. That padding is why the expected message
  // has two spaces before "1.50%".
  for (const auto& c : cases) NXVLog(c.type, "type %d: %@ %s %5.2f%%", c.type, "obj", nullptr, 1.5);
  auto records = capture.records();
  // Each call must leave exactly one record, debug level included; stopping on a mismatch also
  // keeps the loop below within the records.
  ASSERT_EQ(records.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].type);
    EXPECT_EQ(records[i].subsystem, "com.orvane.Wordhoard");
    EXPECT_EQ(records[i].category, cases[i].category);
    EXPECT_EQ(records[i].level, cases[i].level);
    EXPECT_EQ(records[i].message, "type " + std::to_string(cases[i].type) + ": obj (null)  1.50%");
  }
}

}  // namespace
