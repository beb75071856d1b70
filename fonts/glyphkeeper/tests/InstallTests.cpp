/*
 * Exercises install, uninstall, query and start-up repair in Glyphkeeper with real font files
 * under a temporary system root. After a step the tests compare several views of the same state:
 * the returned errors and changes, the cache of registered files, the provider's record and the
 * files in its folder. The cache is keyed by installed path and the record by the file's UUID
 * name, so the provider's folder path joins the two. Some tests also ask the fontconfig tools, as
 * an independent reading of the result.
 */
#include <sys/stat.h>

#include <thread>

#include "fonts/glyphkeeper/FontRegistrationInfo.h"
#include "fonts/glyphkeeper/Shared/FontConstants.h"
#include "fonts/glyphkeeper/tests/FontTestSupport.h"
#include "platform/fontframework/VJFont.h"
#include "platform/log/Log.h"

namespace glyphkeeper::testing {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

constexpr const char* kProvider = "com.example.fontshop";

class InstallTest : public ::testing::Test {
 protected:
  // Full access lets this keeper act for whatever identifier a test passes; a provider client is
  // held to its own, as the last test shows.
  Glyphkeeper keeper() { return Glyphkeeper(root.prefs(), daemonClient()); }
  Dictionary cache() {
    return platform::fonts::VJFontReadCacheInfo(platform::fonts::VJFontCopyUserFontsCacheInfoFileURL()).value_or(Dictionary{});
  }
  // The keeper derives the folder name from the identifier, so the tests ask it and do not repeat
  // the rule.
  std::string folder() { return (root / "/var/user/Library/UserFonts/FontFiles" / keeper().directoryNameFromIdentifier(kProvider)).string(); }
  TempRoot root;
};

TEST_F(InstallTest, RegistersTrueTypeOpenTypeAndCollectionsWithTheNamesFontconfigReads) {
  struct Case {
    const char* file;
    size_t faces;
  };
  std::vector<Case> cases = {{kTrueType, 1}, {kOpenTypeCFF, 1}, {kCollection, 2}};
  Array fonts;
  for (size_t i = 0; i < cases.size(); ++i) fonts.push_back(fontInfo(cases[i].file, int(i)));
  FontChanges result = keeper().installFonts(fonts, std::string(kProvider), true);
  EXPECT_TRUE(result.errors.empty()) << platform::describe(Value(result.errors));
  ASSERT_TRUE(result.changes);
  // Changes are counted per file: the collection has two faces but adds one entry.
  EXPECT_EQ(result.changes->size(), 3u);

  FontRegistrationInfo record(folder());
  ASSERT_EQ(record.count(), 3u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::optional<std::string> uuid;
    // Looking up the source URL yields the UUID, which is the installed file's whole name, without
    // an extension.
    ASSERT_TRUE(record.isKnownSourceFileURL(platform::fonts::fileURLString(c.file), &uuid));
    std::string installed = folder() + "/" + *uuid;
    EXPECT_EQ(readBytes(installed), readBytes(c.file));
    Dictionary table = cache();
    const Value* entry = table.find(installed);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE((*entry)["disabled"].boolValue());
    // Every face: PostScript name as fontconfig reads it, family among its families.
    auto scanned = lines(run("fc-scan --format '%{postscriptname}|%{family}\\n' " + shellQuote(c.file)));
    // fc-scan prints one line per face, the PostScript name and the families split by "|", so the
    // collection gives two lines. The cache entry must hold as many names.
    ASSERT_EQ(scanned.size(), c.faces);
    ASSERT_EQ((*entry)["familyName"].size(), c.faces);
    for (const auto& line : scanned) {
      std::string ps = line.substr(0, line.find('|'));
      // Commas around both the list and the name force a whole-name match: ",DejaVu Sans," is not
      // found in ",DejaVu Sans Mono,".
      std::string families = "," + line.substr(line.find('|') + 1) + ",";
      const Value* family = (*entry)["familyName"].find(ps);
      ASSERT_NE(family, nullptr) << ps;
      EXPECT_NE(families.find("," + family->stringValue() + ","), std::string::npos) << families;
    }
  }
  // One each from the two single fonts and two from the collection.
  EXPECT_EQ(keeper().registeredFamiliesForIdentifier(std::string(kProvider), true).size(), 4u);
}

TEST_F(InstallTest, FontconfigListsExactlyTheEnabledFonts) {
  keeper().installFonts({fontInfo(kTrueType, 0), fontInfo(kOpenTypeCFF, 1)}, std::string(kProvider), true);
  keeper().installFonts({fontInfo(kTrueTypeBold, 2)}, std::string(kProvider), false);
  // This configuration includes just the file the service writes, so the machine's own fonts stay
  // out of the listing. With ignore_missing="no" an absent include is an error and not simply an
  // empty list.
  fs::path conf = root / "/test-fonts.conf";
  writeFile(conf, "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + (root / "/fccache").string() +
                      "</cachedir><include ignore_missing=\"no\">" +
                      platform::fonts::VJFontCopyFontconfigIncludeFileURL() + "</include></fontconfig>\n");
  // Each call starts a new fc-list, which reads the include file afresh. The set makes order and
  // repeated file names irrelevant.
  auto listed = [&] {
    auto files = lines(run("FONTCONFIG_FILE=" + shellQuote(conf.string()) + " fc-list --format '%{file}\\n'"));
    return std::set<std::string>(files.begin(), files.end());
  };
  std::set<std::string> enabled;
  for (const auto& [path, entry] : cache())
    if (!entry["disabled"].boolValue()) enabled.insert(path);
  // Three fonts are installed, but the bold one was added with the flag off.
  EXPECT_EQ(enabled.size(), 2u);
  EXPECT_EQ(listed(), enabled);

  // Disabling one and enabling the other shows the change.
  keeper().installFonts({fontInfo(kTrueType, 0)}, std::string(kProvider), false);
  keeper().installFonts({fontInfo(kTrueTypeBold, 0)}, std::string(kProvider), true);
  enabled.clear();
  for (const auto& [path, entry] : cache())
    if (!entry["disabled"].boolValue()) enabled.insert(path);
  // Still two: DejaVuSans went out and its bold face came in. The count alone would not show that,
  // so the sets are compared.
  EXPECT_EQ(enabled.size(), 2u);
  EXPECT_EQ(listed(), enabled);
}

TEST_F(InstallTest, SecondInstallIsADuplicateOrChangesTheEnableState) {
  keeper().installFonts({fontInfo(kTrueType, 7)}, std::string(kProvider), true);
  FontChanges again = keeper().installFonts({fontInfo(kTrueType, 7)}, std::string(kProvider), true);
  // Code 4 is kFontProviderErrorDuplicate, and the index 7 given with the font must come back in
  // the error.
  ASSERT_EQ(errorCodes(again.errors), std::vector<int64_t>{4});
  EXPECT_EQ(again.errors[0]["userInfo"][glyphcast::kFontProviderErrorUserInfoFontInfoParameterIndexesKey],
            Value(Array{Value(int64_t(7))}));
  // The refused install leaves no second copy. The count also shows that the record is kept
  // outside the provider's folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);

  // The opposite flag disables the file and lists it, with every other user font.
  keeper().installFonts({fontInfo(kTrueTypeBold, 0)}, "com.example.other", true);
  FontChanges disable = keeper().installFonts({fontInfo(kTrueType, 0)}, std::string(kProvider), false);
  EXPECT_TRUE(disable.errors.empty());
  ASSERT_TRUE(disable.changes);
  // The disabled font and the other provider's bold font. Each maps to an empty dictionary, so
  // only the paths carry information here.
  EXPECT_EQ(disable.changes->size(), 2u);
  for (const auto& [path, entry] : *disable.changes) EXPECT_EQ(entry, Value::emptyDictionary()) << path;
  // The font has moved from the enabled list to the disabled one; it is not uninstalled.
  EXPECT_EQ(keeper().registeredFontsForIdentifier(std::string(kProvider), false), (Array{Value("DejaVuSans")}));
  EXPECT_TRUE(keeper().registeredFontsForIdentifier(std::string(kProvider), true).empty());
}

// A record entry whose file lost its registration (a request cut off half
// way) neither blocks a new install of the font as a duplicate nor an
// uninstall; the same new font twice in one call is still one install.
TEST_F(InstallTest, RecordEntriesWithoutRegistrationDoNotBlockTheFont) {
  ASSERT_TRUE(keeper().installFonts({fontInfo(kTrueType, 0)}, std::string(kProvider), true).errors.empty());
  std::string first = cache().begin()->first;
  Array results;
  // Goes straight to the framework and past the keeper, so the cache loses the file while the
  // record still names it.
  platform::fonts::VJFontUnregisterUserFontsURLs({Value(platform::fonts::fileURLString(first))}, &results);
  ASSERT_TRUE(cache().empty());

  FontChanges again = keeper().installFonts({fontInfo(kTrueType, 0)}, std::string(kProvider), true);
  EXPECT_TRUE(again.errors.empty()) << platform::describe(Value(again.errors));
  ASSERT_EQ(cache().size(), 1u);
  std::string second = cache().begin()->first;
  // The new install gets its own UUID and does not take up the old file name. The old record entry
  // is replaced, which keeps the count at 1.
  EXPECT_NE(second, first);
  FontRegistrationInfo record(folder());
  EXPECT_EQ(record.count(), 1u);
  EXPECT_TRUE(record.uuidToFontInfo().contains(fs::path(second).filename().string()));

  FontChanges twice = keeper().installFonts({fontInfo(kTrueTypeBold, 0), fontInfo(kTrueTypeBold, 1)},
                                            std::string(kProvider), true);
  // One of the two entries is installed and the other reported as a duplicate, so the cache ends
  // with DejaVuSans and one bold file.
  EXPECT_EQ(errorCodes(twice.errors), std::vector<int64_t>{4});
  EXPECT_EQ(cache().size(), 2u);
  EXPECT_EQ(FontRegistrationInfo(folder()).count(), 2u);

  // Unregistered behind the record's back again: the uninstall still answers success.
  platform::fonts::VJFontUnregisterUserFontsURLs({Value(platform::fonts::fileURLString(second))}, &results);
  FontChanges removed = keeper().uninstallFonts({fontInfo(kTrueType, 0)}, std::string(kProvider));
  // A missing registration is not reported as "not found": the record entry is removed and only
  // the bold font's entry is left.
  EXPECT_TRUE(removed.errors.empty()) << platform::describe(Value(removed.errors));
  EXPECT_EQ(FontRegistrationInfo(folder()).count(), 1u);
}

// What a process ended mid-request leaves, put in place by hand, is
// repaired at start; the files to delete wait for glyphd.
TEST_F(InstallTest, TheRepairAtStartSweepsAndReconciles) {
  ASSERT_TRUE(keeper().installFonts({fontInfo(kTrueType, 0), fontInfo(kTrueTypeBold, 1)}, std::string(kProvider), true)
                  .errors.empty());
  std::set<std::string> kept;
  for (const auto& [path, entry] : cache()) kept.insert(path);
  ASSERT_EQ(kept.size(), 2u);
  // A record entry whose registration is gone.
  std::string unregistered = *kept.begin();
  // UUID names make the order of the set random, so either font may be the one picked; the checks
  // below hold for both.
  kept.erase(unregistered);
  Array results;
  platform::fonts::VJFontUnregisterUserFontsURLs({Value(platform::fonts::fileURLString(unregistered))}, &results);
  // A half-written copy, a journaled file and a registered file no record names.
  std::string partial = folder() + "/AAAA.partial.BBBB";
  std::string journaled = folder() + "/11111111-1111-1111-1111-111111111111";
  std::string unrecorded = folder() + "/22222222-2222-2222-2222-222222222222";
  writeFile(partial, "half");
  fs::copy_file(kOpenTypeCFF, journaled);
  fs::copy_file(kCollection, unrecorded);
  // Both files are registered directly, so neither is in the record. They differ in the journal:
  // only the first is listed under "installing" below.
  Array urls{Value(platform::fonts::fileURLString(journaled)), Value(platform::fonts::fileURLString(unrecorded))};
  // The call returns how many files it registered, so 2 confirms that the setup is complete before
  // the repair runs.
  ASSERT_EQ(platform::fonts::VJFontRegisterPersistentURLsWithEnableStatus2(0, urls, true, &results), 2);
  root.prefs().setValue("installing", Value(Array{Value(journaled)}));

  keeper().reconcileAtStart();
  // The partial copy was never registered and is deleted at once. It must not appear among the
  // pending files checked at the end.
  EXPECT_FALSE(fs::exists(partial));
  std::set<std::string> now;
  for (const auto& [path, entry] : cache()) now.insert(path);
  // The cache held three entries before the repair: the intact font, the journaled file and the
  // unrecorded one. Only the intact font may stay.
  EXPECT_EQ(now, kept);
  std::set<std::string> names;
  FontRegistrationInfo record(folder());
  for (const auto& [name, info] : record.uuidToFontInfo()) names.insert(folder() + "/" + name);
  // The record loses the entry whose registration was gone, so record and cache name the same
  // single file again.
  EXPECT_EQ(names, kept);
  // The journal key is removed altogether, not left behind as an empty list.
  EXPECT_FALSE(root.prefs().value("installing").has_value());
  std::set<std::string> pending;
  Value stored = root.prefs().value("pendingDeletion").value_or(Value(Array{}));
  for (const auto& p : stored.arrayValue()) pending.insert(p.stringValue());
  // All three registered or formerly registered files are queued for deletion, including the one
  // that only the record still knew.
  EXPECT_EQ(pending, (std::set<std::string>{unregistered, journaled, unrecorded}));
}

TEST_F(InstallTest, BadSourcesLeaveNoFileAndNoRecord) {
  std::string whole = readBytes(kTrueType);
  fs::path truncated = root / "/src/Truncated.ttf";
  // Half the file keeps the font's header but not all the data it points to, so it copies without
  // trouble and can fail only at registration.
  writeFile(truncated, whole.substr(0, whole.size() / 2));
  fs::path text = root / "/src/NotAFont.ttf";
  writeFile(text, "hello, not a font");
  fs::path fifo = root / "/src/Pipe.ttf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    fs::path source;
    int64_t code;
  };
  // 3 is the file error, for sources that cannot be copied at all; 9 is what registration result
  // 105 maps to, for files that were copied but rejected as fonts.
  std::vector<Case> cases = {{truncated, 9}, {text, 9}, {fifo, 3}, {root / "/src/Missing.ttf", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.string());
    FontChanges result = keeper().installFonts({fontInfo(c.source, 0)}, std::string(kProvider), true);
    EXPECT_EQ(errorCodes(result.errors), std::vector<int64_t>{c.code});
    EXPECT_TRUE(cache().empty());
    // Nothing was installed: the provider is not known, no folder is left.
    EXPECT_FALSE(keeper().isKnownFontProvider(kProvider));
    std::error_code ec;
    // With an error code is_empty returns false for a missing path, so FontFiles itself must still
    // exist and only the provider's folder be gone.
    EXPECT_TRUE(fs::is_empty(root / "/var/user/Library/UserFonts/FontFiles", ec));
    // The record file is checked separately, because it does not lie in the provider's folder.
    EXPECT_FALSE(fs::exists(FontRegistrationInfo::dictionaryFileURLForTargetDirectoryURL(folder())));
  }
  // Registration failures without faces remove the folder and forget the provider.
  FontChanges truncatedOnly = keeper().installFonts({fontInfo(truncated, 0)}, std::string(kProvider), true);
  EXPECT_FALSE(keeper().isKnownFontProvider(kProvider));
}

TEST_F(InstallTest, AFolderThatCannotBeMadeFailsTheWholeCallWithOneError) {
  // A regular file stands where the parent folder is needed, so creating the provider's folder
  // must fail with code 2.
  writeFile(root / "/var/user/Library/UserFonts/FontFiles", "a file in the way");
  FontChanges result = keeper().installFonts({fontInfo(kTrueType, 0), fontInfo(kOpenTypeCFF, 1)}, std::string(kProvider), true);
  ASSERT_EQ(errorCodes(result.errors), std::vector<int64_t>{2});
  // The single error lists the indexes of both fonts, since neither was tried on its own.
  EXPECT_EQ(result.errors[0]["userInfo"][glyphcast::kFontProviderErrorUserInfoFontInfoParameterIndexesKey],
            Value(Array{Value(int64_t(0)), Value(int64_t(1))}));
  // Changes are present but empty: the call was accepted and changed nothing. A refused call
  // leaves them unset.
  ASSERT_TRUE(result.changes);
  EXPECT_TRUE(result.changes->empty());
  // Unlike the bad sources above, this failure leaves the provider known.
  EXPECT_TRUE(keeper().isKnownFontProvider(kProvider));
  EXPECT_TRUE(cache().empty());
}

TEST_F(InstallTest, FontsWithoutURLAreIgnored) {
  Dictionary noURL;
  // A name alone gives nothing to copy, so the entry is skipped without an error.
  noURL.set("QNFontNameAttribute", "Whatever");
  FontChanges result = keeper().installFonts({Value(noURL)}, std::string(kProvider), true);
  EXPECT_TRUE(result.errors.empty());
  EXPECT_TRUE(cache().empty());
}

TEST_F(InstallTest, NoIdentifierIsRefusedWithAnEmptyReply) {
  platform::log::Capture capture;
  FontChanges result = keeper().installFonts({fontInfo(kTrueType, 0)}, std::nullopt, true);
  // With no errors and unset changes, the reply alone does not say why nothing happened; the log
  // line does.
  EXPECT_TRUE(result.errors.empty());
  EXPECT_FALSE(result.changes);
  EXPECT_TRUE(capture.contains("Fatal error - no identifier specified"));
}

TEST_F(InstallTest, RegistrationResultCodesMapToProviderErrors) {
  struct Case {
    int64_t result;
    int64_t code;
  };
  // 105 and 106 have codes of their own, 9 and 10. The other two results tried, 1 and 3, both fall
  // back to the general registration error, 6.
  for (const auto& c : std::vector<Case>{{105, 9}, {106, 10}, {1, 6}, {3, 6}}) {
    SCOPED_TRACE(c.result);
    Dictionary record;
    record.set("url", "file:///x");
    record.set("result", c.result);
    record.set("faces", Value(Array{Value("A")}));
    record.set("failedFaces", Value(Array{Value("B")}));
    // The record is built by hand, so this checks the mapping alone, without installing a font.
    Value error = keeper().errorForVJError(Value(record), Array{Value(int64_t(2))});
    EXPECT_EQ(error["domain"].stringValue(), "FontProviderErrorDomain");
    EXPECT_EQ(error["code"].int64Value(), c.code);
    // "failedFaces" is passed on as "failed" and "faces" as "success".
    EXPECT_EQ(error["userInfo"]["failed"], Value(Array{Value("B")}));
    EXPECT_EQ(error["userInfo"]["success"], Value(Array{Value("A")}));
    // The hand-made record has no underlying error, so the key must be absent, not present with an
    // empty value.
    EXPECT_FALSE(error["userInfo"].find("QNUnderlyingError"));
  }
}

TEST_F(InstallTest, ParallelInstallsForOneProviderAreAllRecorded) {
  std::vector<std::string> fonts = dejaVuFonts();
  ASSERT_GE(fonts.size(), 8u);
  fonts.resize(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < fonts.size(); ++i)
    threads.emplace_back([&, i] {
      // Each thread has its own keeper over the shared store, so members of one Glyphkeeper object
      // cannot serialise the work. The locking has to reach across instances.
      Glyphkeeper k(root.prefs(), daemonClient());
      FontChanges r = k.installFonts({fontInfo(fonts[i], int(i))}, std::string(kProvider), true);
      EXPECT_TRUE(r.errors.empty()) << platform::describe(Value(r.errors));
    });
  for (auto& t : threads) t.join();
  FontRegistrationInfo record(folder());
  // Each install reads the record, adds an entry and writes it back. If two overlapped, one entry
  // would be lost and the count would fall below 8.
  EXPECT_EQ(record.count(), 8u);
  for (const auto& f : fonts) EXPECT_TRUE(record.isKnownSourceFileURL(platform::fonts::fileURLString(f))) << f;
  EXPECT_EQ(cache().size(), 8u);
  // All eight threads may find the provider unknown at first, yet it must be listed once.
  EXPECT_EQ(keeper().knownFontProviders()->size(), 1u);
}

TEST_F(InstallTest, UninstallByNameFamilyURLAndPath) {
  std::vector<std::string> fonts = dejaVuFonts();  // DejaVuMathTeXGyre, DejaVuSans*, ...
  Array infos;
  for (size_t i = 0; i < fonts.size(); ++i) {
    Value info = fontInfo(fonts[i], int(i));
    // Only this one file carries the user info that the first uninstall filters on.
    if (fonts[i].find("DejaVuSans-Bold.ttf") != std::string::npos) info.set("ZHFontRegistrationUserInfoAttribute", "tag");
    infos.push_back(info);
  }
  keeper().installFonts(infos, std::string(kProvider), true);
  size_t total = cache().size();
  ASSERT_EQ(total, fonts.size());

  // Family plus user info takes only the tagged file.
  Dictionary byFamilyTagged;
  byFamilyTagged.set("QNFontFamilyAttribute", "DejaVu Sans");
  byFamilyTagged.set("ZHFontRegistrationUserInfoAttribute", "tag");
  FontChanges tagged = keeper().uninstallFonts({Value(byFamilyTagged)}, std::string(kProvider));
  EXPECT_TRUE(tagged.errors.empty());
  // "DejaVu Sans" alone matches more than one file; adding the user info narrows the match to the
  // bold one.
  EXPECT_EQ(tagged.changes->size(), 1u);
  EXPECT_EQ(cache().size(), total - 1);

  // By PostScript name, by source URL, by an unknown URL, by a path outside the folder.
  Dictionary byName;
  byName.set("QNFontNameAttribute", "DejaVuSerif");
  Dictionary outside;
  // The two ".." steps lead out of FontFiles to Library/x. The path must be refused as not found,
  // not followed.
  outside.set("actualPath", (root / "/var/user/Library/UserFonts/FontFiles/../../x").string());
  outside.set("parameterIndexes", Value(Array{Value(int64_t(3))}));
  FontChanges mixed = keeper().uninstallFonts(
      {Value(byName), fontInfo(fonts[0], 1), fontInfo("/nowhere/x.ttf", 2), Value(outside)}, std::string(kProvider));
  // The unknown URL and the outside path give the two errors; DejaVuSerif and fonts[0] are the two
  // removals. With the tagged file that makes total - 3.
  EXPECT_EQ(errorCodes(mixed.errors), (std::vector<int64_t>{5, 5}));
  EXPECT_EQ(mixed.changes->size(), 2u);
  EXPECT_EQ(cache().size(), total - 3);
  EXPECT_EQ(FontRegistrationInfo(folder()).count(), total - 3);

  // Removing the rest by family forgets the provider; files stay until the daemon deletes them.
  Dictionary everything;
  everything.set("QNFontFamilyAttribute", "DejaVu Sans");
  keeper().uninstallFonts({Value(everything)}, std::string(kProvider));
  Dictionary rest;
  for (const auto& family : {"DejaVu Sans Mono", "DejaVu Serif", "DejaVu Math TeX Gyre"}) {
    // set replaces the family under the same key, so one dictionary serves all three calls.
    rest.set("QNFontFamilyAttribute", family);
    keeper().uninstallFonts({Value(rest)}, std::string(kProvider));
  }
  EXPECT_TRUE(cache().empty()) << platform::describe(Value(cache()));
  // With its last font gone the provider is no longer known.
  EXPECT_FALSE(keeper().isKnownFontProvider(kProvider));
}

TEST_F(InstallTest, ProvidersQueryOnlyTheirOwnFonts) {
  keeper().installFonts({fontInfo(kTrueType, 0)}, std::string(kProvider), true);
  Glyphkeeper self(root.prefs(), providerClient(kProvider));
  Glyphkeeper stranger(root.prefs(), providerClient("com.example.other"));
  GlyphkeeperClient plain;
  // Signed, but with neither the provider entitlement nor full access.
  plain.hasSigningInformation = true;
  plain.signingIdentifier = "com.example.plain";
  Glyphkeeper unentitled(root.prefs(), plain);

  // Without an identifier the query falls back to the client's own signing identifier, as the
  // returned entry shows.
  auto own = self.registeredFontsInfoForIdentifier(std::nullopt, true);
  ASSERT_TRUE(own);
  ASSERT_EQ(own->size(), 1u);
  EXPECT_EQ((*own)[0]["identifier"].stringValue(), kProvider);
  // The provider gets back the source URL it supplied, not the path of the installed copy.
  EXPECT_EQ((*own)[0]["providedInfo"]["QNZHFontFileURLAttribute"].stringValue(), platform::fonts::fileURLString(kTrueType));
  // An unset result means the query was refused; an empty array would mean that nothing was found.
  EXPECT_FALSE(stranger.registeredFontsInfoForIdentifier(std::string(kProvider), true));
  EXPECT_FALSE(unentitled.registeredFontsInfoForIdentifier(std::nullopt, true));
  // This query returns a plain array, so a refusal looks the same as having no fonts.
  EXPECT_TRUE(unentitled.registeredFontsForIdentifier(std::nullopt, true).empty());
  // A provider may change only its own fonts.
  FontChanges refused = stranger.installFonts({fontInfo(kTrueTypeBold, 0)}, std::string(kProvider), true);
  // Unset changes mark the refusal, and the cache still holds only the first provider's font.
  EXPECT_FALSE(refused.changes);
  EXPECT_EQ(cache().size(), 1u);
  // A provider that asks before installing anything gets nothing and becomes known.
  auto fresh = stranger.registeredFontsInfoForIdentifier(std::nullopt, true);
  // Asking about its own fonts is allowed, so the answer is set but empty, in contrast to the
  // refused query above.
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->empty());
  EXPECT_TRUE(keeper().isKnownFontProvider("com.example.other"));
}

}  // namespace
}  // namespace glyphkeeper::testing
