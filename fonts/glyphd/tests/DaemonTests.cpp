// The daemon's rules in-process: capabilities, issued fonts, the deletion
// delay and the sandbox stand-in's tokens.
#include <fcntl.h>

#include "fonts/glyphd/GlyphcastDaemon.h"
#include "fonts/glyphd/Platform/Sandbox.h"
#include "fonts/glyphd/tests/GlyphdTestSupport.h"
#include "fonts/glyphkeeper/Shared/FontFolders.h"
#include "platform/core/ValueCodec.h"
#include "platform/dispatch/VirtualClock.h"
#include "platform/fontframework/VJFont.h"
#include "platform/ipc/PeerIdentity.h"

namespace glyphd::testing {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using platform::ipc::AuditToken;

// Each test gets its own temporary root, a preferences store inside it and a daemon created on
// that store, all in this process. Tests act from outside by writing identities, the font table or
// a preference, then ask the daemon directly.
class DaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TempRoot's operator/ strips the leading slash, so this folder lies inside the temporary
    // directory. It exists before the store is opened on it.
    fs::create_directories(root / "/root/lumaro/preferences");
    prefs = std::make_unique<platform::prefs::Store>(kGlyphdPreferencesDomain, root / "/root/lumaro/preferences");
    daemon = GlyphcastDaemon::create(*prefs);
  }
  // The identity registry names this process (by uid) with `identity`'s keys.
  void registerSelf(const std::string& identityJson) {
    // The argument is a run of JSON members without braces, placed after the uid. With uid 0 and
    // "signingIdentifier": "com.example.a" the one entry reads {"uid": 0, "signingIdentifier":
    // "com.example.a"}. Each call overwrites the file, so the last identity counts.
    writeFile(root / "/etc/lumaro/identities/self.json",
              R"({"identities": [{"uid": )" + std::to_string(::geteuid()) + ", " + identityJson + "}]}");
  }
  // The table is written behind the daemon's back, so its view of the user fonts has to be
  // invalidated afterwards. An empty string from the write means success; on a failure the
  // assertion leaves this helper before the invalidation.
  void writeTable(const Dictionary& table) {
    ASSERT_EQ(platform::fonts::VJFontWriteUserFontsCacheInfo(table), "");
    daemon->invalidateUserFonts();
  }
  AuditToken self() { return platform::ipc::PeerIdentity::current().auditToken(); }

  // Declaration order matters: members go in reverse, so the fixture's daemon reference is dropped
  // before the store, and the folder is removed last.
  TempRoot root;
  std::unique_ptr<platform::prefs::Store> prefs;
  std::shared_ptr<GlyphcastDaemon> daemon;
};

TEST_F(DaemonTest, CapabilitiesComeFromTheEntitlementArrayAndTheProhibitionList) {
  fs::create_directories(root / "/var/containers/Bundle/Application/Old.app");
  writeFile(root / "/var/containers/Bundle/Application/Old.app/Info.plist",
            R"({"ZBBundleIdentifier": "com.example.old", "ZBBundleShortVersionString": "1.0"})");
  // The list maps a bundle identifier to its prohibited versions. The bundle written above has
  // version 1.0, the second entry here, so "com.example.old" is matched by version and not by its
  // name alone.
  daemon->setFontEnumerationProhibitedInfo(
      Array{Value(Dictionary{{"com.example.old", Value(Array{Value("0.9"), Value("1.0")})}})});
  struct Case {
    std::string name, identity;
    bool enumerate, usage, provider;
    std::optional<std::string> identifier;
  };
  // The entitlement counts as an array of strings: the bare string "app-usage" grants nothing.
  // Without a signing identifier enumeration is lost while app-usage stays, and for the prohibited
  // version the entitlement is present but enumeration is still false.
  std::vector<Case> cases = {
      {"enumeration", R"("signingIdentifier": "com.example.a", "entitlements": {"com.orvane.developer.user-fonts": ["font-enumeration"]})", true, false, false, "com.example.a"},
      {"all three", R"("signingIdentifier": "com.example.a", "entitlements": {"com.orvane.developer.user-fonts": ["font-enumeration", "app-usage", "system-installation"]})", true, true, true, "com.example.a"},
      {"not an array", R"("signingIdentifier": "com.example.a", "entitlements": {"com.orvane.developer.user-fonts": "app-usage"})", false, false, false, "com.example.a"},
      {"none", R"("signingIdentifier": "com.example.a")", false, false, false, "com.example.a"},
      {"enumeration without identifier", R"("entitlements": {"com.orvane.developer.user-fonts": ["font-enumeration", "app-usage"]})", false, true, false, std::nullopt},
      {"prohibited version", R"("signingIdentifier": "com.example.old", "entitlements": {"com.orvane.developer.user-fonts": ["font-enumeration"]})", false, false, false, "com.example.old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registerSelf(c.identity);
    // Preset to true, so a row that expects false fails if the daemon leaves an output untouched.
    bool e = true, u = true, p = true;
    std::optional<std::string> id;
    daemon->capabilitiesFor(self(), &e, &u, &p, &id);
    EXPECT_EQ(e, c.enumerate);
    EXPECT_EQ(u, c.usage);
    EXPECT_EQ(p, c.provider);
    EXPECT_EQ(id, c.identifier);
  }
  // The prohibited app gets no check-in reply at all.
  std::optional<Dictionary> reply = Dictionary{};
  // The reply starts as an empty dictionary. It can end up without a value just when the callback
  // has run, before this call returns, and passed nullopt.
  daemon->setupUserInstalledFonts(self(), self(), false, false, false, "com.example.old",
                                  [&reply](const std::optional<Dictionary>& r) { reply = r; });
  EXPECT_FALSE(reply.has_value());
  // Without a task for the token: nothing.
  bool e = true;
  std::optional<std::string> id = "x";
  // The identifier was preset to "x", so its absence afterwards shows that the daemon clears it.
  // The two null pointers stand for capabilities the caller does not ask about.
  daemon->capabilitiesFor(AuditToken{}, &e, nullptr, nullptr, &id);
  EXPECT_FALSE(e);
  EXPECT_FALSE(id.has_value());
}

TEST_F(DaemonTest, IssuedPathsAreStoredAbbreviatedAndShrinkToTheTable) {
  std::string user = glyphcast::UserInstalledFontFileDirectoryPath();
  std::string assets = glyphcast::RegisteredFontAssetFileDirectoryPath();
  Dictionary info{{"disabled", false}, {"familyName", Value(Dictionary{{"A", "A"}})}};
  writeTable(Dictionary{{user + "p/a.ttf", Value(info)}, {assets + "x/b.ttf", Value(info)}, {"/elsewhere/c.ttf", Value(info)}});
  // Five paths go in and three are expected back: a.ttf is named twice, and missing.ttf is not in
  // the table. Both comparisons below use sets, so neither order nor repeats in the stored array
  // are checked.
  daemon->recordIssuedFontPaths(Array{Value(user + "p/a.ttf"), Value(assets + "x/b.ttf"), Value("/elsewhere/c.ttf"),
                                      Value(user + "p/a.ttf"), Value(user + "p/missing.ttf")},
                                "com.example.app");
  auto stored = prefs->value("issues");
  ASSERT_TRUE(stored.has_value());
  std::set<std::string> abbreviated;
  for (const auto& p : (*stored)["com.example.app"].arrayValue()) abbreviated.insert(p.stringValue());
  // A path below the user font folder is stored with "U/" in place of that folder, one below the
  // asset folder with "A/", and a path elsewhere in full. The expansion further down has to give
  // back the original three.
  EXPECT_EQ(abbreviated, (std::set<std::string>{"U/p/a.ttf", "A/x/b.ttf", "/elsewhere/c.ttf"}));
  std::set<std::string> expanded;
  for (const auto& p : daemon->issuedFontFilePathsForIdentifier("com.example.app")) expanded.insert(p.stringValue());
  EXPECT_EQ(expanded, (std::set<std::string>{user + "p/a.ttf", assets + "x/b.ttf", "/elsewhere/c.ttf"}));

  // a.ttf left the table: the next recording for the app drops it.
  writeTable(Dictionary{{assets + "x/b.ttf", Value(info)}, {"/elsewhere/c.ttf", Value(info)}});
  // Nothing new is recorded, yet the call still trims the stored list against the table: three
  // paths before, two after.
  daemon->recordIssuedFontPaths(Array{}, "com.example.app");
  EXPECT_EQ(daemon->issuedFontFilePathsForIdentifier("com.example.app").size(), 2u);
  EXPECT_TRUE(daemon->issuedFontFilePathsForIdentifier("com.example.unknown").empty());
  daemon->recordIssuedFontPaths(Array{Value(assets + "x/b.ttf")}, std::nullopt);  // no identifier: nothing

  // Reset needs the entitlement; the reply comes either way.
  for (bool entitled : {false, true}) {
    SCOPED_TRACE(entitled);
    // The entitlement must be the boolean true; the string "yes" is not enough. The refused round
    // comes first, because after a successful reset no paths would be left to show that a refusal
    // keeps them.
    registerSelf(entitled ? R"("signingIdentifier": "com.example.settings", "entitlements": {"com.orvane.Glyphcast.allow-reset-issued-fonts": true})"
                          : R"("signingIdentifier": "com.example.settings", "entitlements": {"com.orvane.Glyphcast.allow-reset-issued-fonts": "yes"})");
    bool replied = false;
    daemon->resetIssuedFontsFor("com.example.app", self(), [&replied] { replied = true; });
    EXPECT_TRUE(replied);
    EXPECT_EQ(daemon->issuedFontFilePathsForIdentifier("com.example.app").empty(), entitled);
  }
  // The reset emptied the list, so it is filled again to give the next call something to forget.
  daemon->recordIssuedFontPaths(Array{Value(assets + "x/b.ttf")}, "com.example.app");
  prefs->setValue("warned", Value(Dictionary{{"com.example.app", true}, {"com.example.other", true}}));
  daemon->forgetClientApplication("com.example.app");
  EXPECT_TRUE(daemon->issuedFontFilePathsForIdentifier("com.example.app").empty());
  // Two applications were marked as warned and one is left: forgetting an application clears its
  // warning mark along with its issued paths, and leaves the other's alone.
  EXPECT_EQ(prefs->value("warned")->dictionaryValue().size(), 1u);
}

TEST_F(DaemonTest, DeletionDelayIsCutToWholeSecondsAndClamped) {
  struct Case {
    Value setting;
    uint32_t delay;
  };
  // A null, zero or negative setting gives the default of 10800 s. Fractions are cut, so 1.9
  // becomes 1 and 4294967295.5 becomes 4294967295, which is UINT32_MAX already; 1e12 does not fit
  // and is clamped to the same value.
  std::vector<Case> cases = {{Value(), 10800},       {Value(60.0), 60},           {Value(1.9), 1},
                             {Value(-5.0), 10800},    {Value(0.0), 10800},          {Value(1e12), UINT32_MAX},
                             {Value(4294967295.5), UINT32_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::encodeJson(c.setting).bytes);
    // The daemon was created before any of these values was stored, so it has to look the setting
    // up anew for each question.
    prefs->setValue("deleteDelay", c.setting);
    EXPECT_EQ(daemon->fontFilesDeletionDelay(), c.delay);
  }
}

TEST_F(DaemonTest, RequestCountersAddUpAndResetWhenRead) {
  // A request that neither missed nor resolved anything must not even create the key.
  daemon->recordRequestFontsResultWihtMissed(false, false);
  EXPECT_FALSE(prefs->value("missed").has_value());
  // The two flags are counted separately: missed twice and resolved once gives 2 and 1 below.
  daemon->recordRequestFontsResultWihtMissed(true, true);
  daemon->recordRequestFontsResultWihtMissed(true, false);
  // Preset to 9, so values the call did not fill in would show. The second reading has to write
  // zeros, since the first one took the counts.
  uint64_t missed = 9, resolved = 9;
  daemon->extractRequestFontsMissed(&missed, &resolved);
  EXPECT_EQ(missed, 2u);
  EXPECT_EQ(resolved, 1u);
  daemon->extractRequestFontsMissed(&missed, &resolved);
  EXPECT_EQ(missed + resolved, 0u);
  EXPECT_EQ(prefs->integerValue("missed"), 0);
}

TEST_F(DaemonTest, UnreadableTableCountsAsEmpty) {
  // The file exists but cannot be decoded. The daemon then reports no installed font and no table
  // at all, rather than an empty dictionary.
  writeFile(platform::fonts::VJFontCopyUserFontsCacheInfoFileURL(), "not a property list");
  EXPECT_FALSE(daemon->isUserFontInstalled());
  EXPECT_FALSE(daemon->userFontsInfo().has_value());
}

// The deletion timer on a virtual clock: d + d/4 after scheduling, a pass
// that takes what is due within 180 s and re-arms for the rest.
TEST(DeletionTimerTest, PassesRunWhenDueAndReArmForLaterFiles) {
  // Time moves just by the advance calls below, so the seconds in this test are exact and no real
  // waiting is involved.
  platform::dispatch::VirtualClock clock;
  TempRoot root;
  fs::create_directories(root / "/root/lumaro/preferences");
  platform::prefs::Store prefs(kGlyphdPreferencesDomain, root / "/root/lumaro/preferences");
  auto daemon = GlyphcastDaemon::create(prefs);
  // An empty block run with sync returns after the work queued ahead of it. Three rounds leave
  // room for work that queues more work in turn.
  auto settle = [&] {
    for (int i = 0; i < 3; ++i) daemon->scheduledFontDeletionQueue().sync([] {});
  };
  constexpr uint64_t kSecond = 1'000'000'000;
  std::string folder = glyphcast::UserInstalledFontFileDirectoryPath();
  fs::path a = folder + "p/a.ttf", b = folder + "p/b.ttf", bogus = folder + "q/bogus.ttf";
  for (const auto& f : {a, b, bogus}) writeFile(f, "x");
  // A stored entry whose value is not a date. The first pass has to drop it from the record
  // without touching its file.
  prefs.setValue("delete", Value(Dictionary{{bogus.string(), "not a date"}}));
  prefs.setValue("deleteDelay", Value(600.0));

  // With a delay of 600 s, a.ttf is due at 600 and the timer fires at 600 + 150 = 750. b.ttf,
  // scheduled at 500, is due at 1100.
  daemon->scheduleFontFilesDeletion(Array{Value(a.string())});
  settle();
  clock.advance(500 * kSecond);
  // Scheduled while the timer is pending: the timer stays at 750 s.
  daemon->scheduleFontFilesDeletion(Array{Value(b.string())});
  settle();
  // The clock now stands at 749, one second before the timer, although a.ttf has been due since
  // 600.
  clock.advance(249 * kSecond);
  settle();
  EXPECT_TRUE(fs::exists(a));
  // At 750 the pass takes what is due up to 750 + 180 = 930. That covers a.ttf at 600 but not
  // b.ttf at 1100.
  clock.advance(1 * kSecond);
  settle();
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));  // 350 s to go: the pass re-armed for it (350 + 87 s)
  EXPECT_TRUE(fs::exists(bogus));
  Dictionary record = prefs.value("delete")->dictionaryValue();
  EXPECT_EQ(record.size(), 1u);
  EXPECT_TRUE(record.contains(b.string()));
  // The pass at 750 armed the timer for 750 + 350 + 87 = 1187. This step reaches 1186, and the
  // next second triggers the deletion.
  clock.advance(436 * kSecond);
  settle();
  EXPECT_TRUE(fs::exists(b));
  clock.advance(1 * kSecond);
  settle();
  EXPECT_FALSE(fs::exists(b));
  EXPECT_FALSE(fs::exists(folder + "p"));  // emptied, so removed
  EXPECT_TRUE(fs::exists(bogus));
}

class SandboxTest : public ::testing::Test {
 protected:
  AuditToken self() { return platform::ipc::PeerIdentity::current().auditToken(); }
  // Returns the bytes read through the token, or "refused: " and the error, so a test compares one
  // string for both outcomes. The token must hold data, because its value is dereferenced
  // unchecked; a path of nullopt stands for the path the token was issued for.
  std::string consume(const Value& token, const std::optional<std::string>& path, const AuditToken& who) {
    std::string error;
    auto fd = sandbox.consume(*token.dataValue(), path, who, &error);
    if (!fd.valid()) return "refused: " + error;
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd.get(), buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(n));
    return bytes;
  }
  TempRoot root;
  Sandbox sandbox;
};

TEST_F(SandboxTest, TokensOpenTheirPathForTheirProcessOnly) {
  fs::path folder = root / "/fonts";
  writeFile(folder / "a.ttf", "alpha");
  writeFile(folder / "sub/b.ttf", "beta");
  writeFile(root / "/outside.ttf", "outside");
  fs::create_symlink(root / "/outside.ttf", folder / "link.ttf");
  // This link leads back to the root, so "up/outside.ttf" looks as if it were below the folder
  // while it resolves outside it.
  fs::create_directory_symlink(root.path(), folder / "up");

  auto fileToken = sandbox.issueReadExtension((folder / "a.ttf").string(), self());
  ASSERT_TRUE(fileToken.has_value());
  ASSERT_TRUE(fileToken->isData());
  // A token is 32 characters and a closing zero byte, which the next line checks.
  EXPECT_EQ(fileToken->dataValue()->size(), 33u);
  EXPECT_EQ(fileToken->dataValue()->back(), 0);
  EXPECT_EQ(consume(*fileToken, std::nullopt, self()), "alpha");
  // rfind at position 0 tests for the prefix, so any reason for the refusal will do here.
  EXPECT_EQ(consume(*fileToken, (folder / "sub/b.ttf").string(), self()).rfind("refused", 0), 0u);

  // The child keeps this process's uid, so the refusal below comes from the process being another
  // one and not from its user.
  IdleProcess other(std::nullopt);
  ASSERT_TRUE(waitFor([&] { return platform::ipc::auditTokenForProcess(other.pid()).has_value(); }));
  EXPECT_EQ(consume(*fileToken, std::nullopt, *platform::ipc::auditTokenForProcess(other.pid())),
            "refused: token of another process");
  // Length 33 takes in the literal's terminating zero, so this made-up token has the size of a
  // real one and fails for being unknown.
  EXPECT_EQ(consume(Value::ofData(std::string("0123456789abcdef0123456789abcdef", 33)), std::nullopt, self()),
            "refused: unknown token");

  auto folderToken = sandbox.issueReadExtension(folder.string(), self());
  ASSERT_TRUE(folderToken.has_value());
  struct Case {
    std::string path, expected;
  };
  // Dots are resolved before the comparison: "sub/../a.ttf" stays inside and opens,
  // "../outside.ttf" leaves the folder. Paths that pass through a link fail at opening instead,
  // and a folder is refused even when it is the token's own path.
  std::vector<Case> cases = {{(folder / "sub/b.ttf").string(), "beta"},
                             {(folder / "sub/../a.ttf").string(), "alpha"},
                             {(folder / "../outside.ttf").string(), "refused: path outside the token's path"},
                             {(folder / "link.ttf").string(), "refused: cannot open the file"},
                             {(folder / "up/outside.ttf").string(), "refused: cannot open the file"},
                             {(folder / "sub").string(), "refused: not a regular file"},
                             {folder.string(), "refused: not a regular file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(consume(*folderToken, c.path, self()), c.expected);
  }
  // One grant for the file and one for the folder; neither the consumptions nor the refusals added
  // or removed any.
  EXPECT_EQ(sandbox.grantCount(), 2u);
}

TEST_F(SandboxTest, FileTokensIssuedBelowAFolderFollowNoLinkAfterIt) {
  fs::path folder = root / "/fonts";
  writeFile(folder / "p/a.ttf", "alpha");
  writeFile(root / "/elsewhere/a.ttf", "elsewhere");
  fs::create_directory_symlink(root / "/elsewhere", folder / "q");
  fs::create_directories(folder / "r");
  fs::create_directory_symlink(root / "/elsewhere", folder / "r/s");

  struct Case {
    std::string path, expected;
  };
  std::vector<Case> cases = {{(folder / "p/a.ttf").string(), "alpha"},
                             {(folder / "q/a.ttf").string(), "refused: cannot open the file"},
                             {(folder / "r/s/a.ttf").string(), "refused: cannot open the file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Issuing succeeds for the linked paths too; the refusal comes when the token is consumed. The
    // third argument is the folder below which no link may be followed.
    auto token = sandbox.issueReadExtension(c.path, self(), folder.string());
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(consume(*token, std::nullopt, self()), c.expected);
  }
  // A folder swapped for a link after the token was issued.
  auto token = sandbox.issueReadExtension((folder / "p/a.ttf").string(), self(), folder.string());
  // The path leads to the same bytes after the swap, but now through a link below the folder, so
  // the token issued earlier no longer opens it.
  fs::rename(folder / "p", folder / "p.moved");
  fs::create_directory_symlink(folder / "p.moved", folder / "p");
  EXPECT_EQ(consume(*token, std::nullopt, self()), "refused: cannot open the file");
  // The folder must lie above the path.
  EXPECT_FALSE(sandbox.issueReadExtension((folder / "p/a.ttf").string(), self(), (root / "/other").string()));
  // "/" lies above every absolute path and is still refused as the folder, as is a relative one.
  EXPECT_FALSE(sandbox.issueReadExtension((folder / "p/a.ttf").string(), self(), "/"));
  EXPECT_FALSE(sandbox.issueReadExtension((folder / "p/a.ttf").string(), self(), "relative"));
}

TEST_F(SandboxTest, ReadCheckUsesTheProcessCredentials) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to check for another user";
  fs::create_directories(root / "/open");
  writeFile(root / "/open/font.ttf", "x", fs::perms(0644));
  writeFile(root / "/closed/font.ttf", "x", fs::perms(0644));
  // The font in this folder is readable by its own mode; the folder's mode is what keeps other
  // users from reaching it.
  fs::permissions(root / "/closed", fs::perms(0700));
  writeFile(root / "/open/private.ttf", "x", fs::perms(0600));
  IdleProcess app(65534);
  // The child changes its uid some time after the fork. A token taken too early would still carry
  // root's uid and make each check below answer for root.
  ASSERT_TRUE(waitFor([&] {
    auto t = platform::ipc::auditTokenForProcess(app.pid());
    return t && t->euid() == 65534;
  }));
  AuditToken token = *platform::ipc::auditTokenForProcess(app.pid());
  struct Case {
    std::string path;
    bool app, daemon;
  };
  // Access depends on the whole path, so "/closed/font.ttf" is out of the app's reach despite mode
  // 0644. Root reads everything that exists, which leaves the absent file as its one false.
  for (const auto& c : std::vector<Case>{{"/open/font.ttf", true, true},
                                         {"/closed/font.ttf", false, true},
                                         {"/closed", false, true},
                                         {"/open/private.ttf", false, true},
                                         {"/open/missing.ttf", false, false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(sandbox.canRead(token, (root / c.path).string()), c.app);
    EXPECT_EQ(sandbox.canRead(self(), (root / c.path).string()), c.daemon);
  }
  EXPECT_FALSE(sandbox.canRead(AuditToken{}, (root / "/open/font.ttf").string()));
  // The batch form hands out tokens only where the process cannot read.
  Dictionary batch = sandbox.issueReadExtensions(
      Array{Value((root / "/open/font.ttf").string()), Value((root / "/closed/font.ttf").string())}, token);
  // A path the process can read itself still gets an entry, but with empty data; the other one
  // gets a full token of 33 bytes.
  EXPECT_TRUE(batch.find((root / "/open/font.ttf").string())->dataValue()->empty());
  EXPECT_EQ(batch.find((root / "/closed/font.ttf").string())->dataValue()->size(), 33u);
}

}  // namespace
}  // namespace glyphd::testing
