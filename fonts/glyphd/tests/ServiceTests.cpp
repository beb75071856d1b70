// glyphd running for real as "com.orvane.glyphd" in a temporary root, next
// to glyphkeeper, with clients that the identity registry names.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <csignal>
#include <cstring>
#include <iterator>
#include <mutex>

#include "fonts/glyphd/tests/GlyphdTestSupport.h"
#include "fonts/glyphd/tests/ShellService.h"
#include "platform/core/PropertyList.h"
#include "platform/clock/Clock.h"
#include "platform/core/ValueCodec.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/VJFont.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/testing/AdversarialClient.h"
#include "platform/prefs/Domains.h"
#include "platform/prefs/Store.h"
#include "fonts/glyphd/GlyphcastInterfaces.h"
#include "fonts/glyphd/MissingFontsDialogHandler.h"
#include "fonts/glyphd/Platform/HomeScreen.h"
#include "platform/dispatch/Queue.h"
#include "platform/core/ValueCodec.h"

namespace glyphd::testing {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

// The built programs come from LUMARO_BIN_DIR, or else from build/bin relative to the directory
// the tests are started in.
fs::path binDir() {
  const char* dir = getenv("LUMARO_BIN_DIR");
  return dir ? fs::path(dir) : fs::path("build/bin");
}

// A program started with its standard output read into a string.
class Program {
 public:
  // Starts argv[0] with its output on a pipe, as another user when a uid is given. The child
  // inherits LUMARO_ROOT, so it works in the test's temporary root. If the pipe cannot be made,
  // fPid stays -1 and wait() answers -1.
  Program(const std::vector<std::string>& argv, std::optional<uid_t> uid = std::nullopt,
          const std::string& logFile = {}) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of other programs started meanwhile. The copy that
    // dup2 puts on descriptor 1 loses the flag and stays open in the program; the reader sees the
    // end once that copy is closed.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    fPid = ::fork();
    if (fPid == 0) {
      ::dup2(out[1], 1);
      if (!logFile.empty()) {
        setenv("LUMARO_LOG_FILE", logFile.c_str(), 1);
        setenv("LUMARO_LOG_DEBUG", "1", 1);  // the tests read debug lines too
      }
      setenv("LUMARO_LOG_STDERR", "0", 1);
      // Exit status 126 means the user could not be changed, 127 further down that the program
      // could not be executed. Both reach the test through wait().
      if (uid && (::setgroups(0, nullptr) != 0 || ::setgid(*uid) != 0 || ::setuid(*uid) != 0)) ::_exit(126);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // A thread drains the pipe all the time, so a program that prints more than a pipe holds does
    // not block. The descriptor is captured by value because the array is gone when the
    // constructor returns.
    fReader = std::thread([this, fd = out[0]] {
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        std::lock_guard<std::mutex> lock(fMutex);
        fOutput.append(buffer, size_t(n));
      }
      ::close(fd);
    });
  }
  // Stopping comes before joining: the reader ends when the program's side of the pipe closes, and
  // destroying a thread that is still joinable would terminate the test.
  ~Program() {
    stop();
    if (fReader.joinable()) fReader.join();
  }
  std::string output() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fOutput;
  }
  // Waits for the end; the exit status (or -1).
  int wait() {
    if (fPid <= 0) return -1;
    int status = 0;
    ::waitpid(fPid, &status, 0);
    fPid = -1;
    // Joined before returning, so output() is complete after wait(). A program ended by a signal
    // has no exit status and also counts as -1.
    if (fReader.joinable()) fReader.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool running() const { return fPid > 0 && ::waitpid(fPid, nullptr, WNOHANG) == 0; }
  // Sends a signal (SIGSTOP, SIGCONT) to the running program.
  void signal(int number) {
    if (fPid > 0) ::kill(fPid, number);
  }
  // Ends the program at once, wherever it is.
  void killNow() {
    if (fPid <= 0) return;
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, nullptr, 0);
    // Marks the process as collected, so neither stop() nor the destructor signals a pid the
    // system may have given to another process.
    fPid = -1;
  }
  // SIGTERM lets the program end in its own way, unlike killNow(). The wait has no limit, so a
  // process held by SIGSTOP has to be continued first.
  void stop() {
    if (fPid <= 0) return;
    ::kill(fPid, SIGTERM);
    ::waitpid(fPid, nullptr, 0);
    fPid = -1;
  }

 private:
  pid_t fPid = -1;
  std::thread fReader;
  // Guards fOutput, which the reader thread extends while the test reads it through output().
  std::mutex fMutex;
  std::string fOutput;
};

// Empty lines are dropped and a last line without a newline is kept: "a\n\nb" gives "a" and "b".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

Value json(const std::string& line) { return platform::decodeJson(line).value; }

// True when something accepts a connection on the service's socket. The connection is closed at
// once, but the service sees it as a client that came and went.
bool serving(const std::string& service) {
  fs::path socketPath = platform::ipc::Listener::socketPath(service);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure is zeroed and one byte is left out of the copy, so the path is terminated even
  // when it has to be cut.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Clients run under this uid where file permissions must apply to them; root would pass those
// checks. Switching to it needs root, hence the skips in such tests.
constexpr uid_t kAppUser = 65534;

// Runs the real glyphd and glyphkeeper out of a temporary root and talks to them through client
// programs. Tests observe the outcome from outside: replies on standard output, preference files,
// log lines and the font folders.
class GlyphdServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "/usr/bin");
    fs::create_directories(root / "/usr/libexec");
    fs::copy_file(binDir() / "glyphd", root / "/usr/libexec/glyphd");
    fs::copy_file(binDir() / "glyphkeeper", root / "/usr/libexec/glyphkeeper");
    fs::copy_file(binDir() / "fontclient", root / "/usr/bin/fontclient-manager");
    // Each role is a copy of the same client. The registry below tells programs apart by their
    // path, so the name of the copy decides which identity and entitlements a run has.
    for (const char* role : {"enum", "usage", "provider", "none", "keeper", "picker"})
      fs::copy_file(binDir() / "glyphclient", root / ("/usr/bin/glyphclient-" + std::string(role)));
    // "keeper" carries glyphkeeper's signing identifier, so glyphd takes its calls for those of
    // the installation service. "enum", "usage" and "provider" hold one user-fonts entitlement
    // each, and "none" and "picker" hold none. The registry is in place before either service
    // starts.
    writeFile(root / "/etc/lumaro/identities/fonts.json", R"({"identities": [
      {"executable": "/usr/libexec/glyphd", "signingIdentifier": "com.orvane.glyphd",
       "entitlements": {"com.orvane.glyphcast.allow-manage-fonts": true}},
      {"executable": "/usr/libexec/glyphkeeper", "signingIdentifier": "com.orvane.Glyphcast.glyphkeeper"},
      {"executable": "/usr/bin/fontclient-manager", "signingIdentifier": "com.orvane.Preferences"},
      {"executable": "/usr/bin/glyphclient-keeper", "signingIdentifier": "com.orvane.Glyphcast.glyphkeeper"},
      {"executable": "/usr/bin/glyphclient-enum", "signingIdentifier": "com.example.reader",
       "entitlements": {"com.orvane.developer.user-fonts": ["font-enumeration"]}},
      {"executable": "/usr/bin/glyphclient-usage", "signingIdentifier": "com.example.app", "sandboxed": true,
       "entitlements": {"com.orvane.developer.user-fonts": ["app-usage"]}},
      {"executable": "/usr/bin/glyphclient-provider", "signingIdentifier": "com.example.provider", "sandboxed": true,
       "entitlements": {"com.orvane.developer.user-fonts": ["system-installation"]}},
      {"executable": "/usr/bin/glyphclient-picker", "signingIdentifier": "com.orvane.Viewloom.FontPicker"},
      {"executable": "/usr/bin/glyphclient-none", "signingIdentifier": "com.example.none", "sandboxed": true}]})");
    startKeeper();
    startGlyphd();
    // The daemon's own start-up write (the stored version) is done before tests write preferences.
    ASSERT_TRUE(waitFor([&] { return fs::exists(prefsFile()) && prefs()["version"].int64Value() == 2; }));
  }
  void TearDown() override {
    fDaemon.reset();
    fKeeper.reset();
  }
  void startKeeper() {
    fKeeper = std::make_unique<Program>(std::vector<std::string>{(root / "/usr/libexec/glyphkeeper").string()},
                                        std::nullopt, keeperLog().string());
    ASSERT_TRUE(waitFor([] { return serving("com.orvane.Glyphcast.glyphkeeper"); }));
    // Answered only once the repair at start is done (the socket takes
    // connections before that).
    manager("knownFontProviders:", {});
  }
  fs::path keeperLog() const { return root / "/glyphkeeper.log"; }
  void startGlyphd() {
    fDaemon = std::make_unique<Program>(std::vector<std::string>{(root / "/usr/libexec/glyphd").string()},
                                        std::nullopt, log().string());
    ASSERT_TRUE(waitFor([] { return serving("com.orvane.glyphd"); }));
  }
  fs::path log() const { return root / "/glyphd.log"; }
  fs::path prefsFile() const { return root / "/root/lumaro/preferences/com.orvane.glyphd.plist"; }
  // Read from the file each time, so polling this in waitFor sees what the daemon has written
  // since.
  Value prefs() { return json(readBytes(prefsFile())); }
  // Through the preferences store, under the lock the daemon's own writes
  // take: read, changed and written back by path, the file could lose the
  // key to a write of the daemon in between.
  void setPref(const std::string& key, Value value) {
    platform::prefs::Store store("com.orvane.glyphd", prefsFile().parent_path());
    ASSERT_TRUE(store.setValue(key, std::move(value)));
  }

  // Runs a client to its end; its output, then "exit N".
  std::string run(const std::string& program, const std::vector<std::string>& args,
                  std::optional<uid_t> uid = std::nullopt) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    Program p(argv, uid);
    // wait() returns after the output has been read to its end, so the exit line comes last. A
    // client ended by a signal gives "exit -1".
    int status = p.wait();
    return p.output() + "exit " + std::to_string(status);
  }
  std::string client(const std::string& role) { return (root / ("/usr/bin/glyphclient-" + role)).string(); }
  // Arguments are JSON texts, which is why callers put quotes inside their strings. The reply is
  // an array of the completion handler's arguments, read by position. front() has at least the
  // exit line to return, and that is what gets decoded when the client printed nothing else.
  Value manager(const std::string& method, const std::vector<std::string>& args) {
    std::vector<std::string> all{method};
    all.insert(all.end(), args.begin(), args.end());
    std::string out = run((root / "/usr/bin/fontclient-manager").string(), all);
    return json(lines(out).front());
  }
  // Installs fonts for a provider; the installed paths.
  std::vector<std::string> install(const std::string& provider, const std::vector<std::string>& fonts, bool enabled) {
    // Every info carries its position in the request: size() is read before the entry is added, so
    // the first font gets index 0 and the second index 1.
    Array infos;
    for (const auto& f : fonts)
      infos.push_back(Value(Dictionary{{"QNZHFontFileURLAttribute", platform::fonts::fileURLString(f)},
                                       {"parameterIndexes", Value(Array{Value(int64_t(infos.size()))})}}));
    Value reply = manager("installFonts:forIdentifier:enabled:completionHandler:",
                          {platform::encodeJson(Value(infos)).bytes, "\"" + provider + "\"", enabled ? "true" : "false"});
    std::vector<std::string> paths;
    // The second reply value maps installed paths to their entries. Paths returned by an earlier
    // install in the same test are skipped, so a second call for a provider yields just its new
    // files. Their order is that of the reply, not that of the fonts argument.
    for (const auto& [path, entry] : reply[size_t(1)].dictionaryValue())
      if (fInstalled.insert(path).second) paths.push_back(path);
    EXPECT_EQ(paths.size(), fonts.size()) << platform::encodeJson(reply).bytes;
    return paths;
  }
  fs::path fontFiles() const { return root / "/var/user/Library/UserFonts/FontFiles"; }
  // Counts occurrences of the text and not lines, so a short text also counts inside longer
  // messages. A count taken right after a reply may be too early; tests poll it where the line can
  // come later.
  size_t logCount(const std::string& text) {
    std::string l = readBytes(log());
    size_t n = 0;
    for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) ++n;
    return n;
  }

  // Declared first and so destroyed last: the programs run from files in this folder and write
  // their logs there.
  TempRoot root;
  std::set<std::string> fInstalled;
  std::unique_ptr<Program> fKeeper;
  std::unique_ptr<Program> fDaemon;
};

TEST_F(GlyphdServiceTest, CheckinRepliesFollowTheCapabilities) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run sandboxed clients as another user";
  // Three fonts for three situations: enabled and disabled from the provider under test, and
  // enabled from another provider.
  auto sans = install("com.example.provider", {kTrueType}, true);
  auto bold = install("com.example.provider", {kTrueTypeBold}, false);
  auto serif = install("com.example.other", {kOpenTypeCFF}, true);
  ASSERT_EQ(sans.size() + bold.size() + serif.size(), 3u);
  // The app got the (disabled) bold face by name earlier.
  std::string directory = manager("directoryNameFromIdentifier:completionHandler:", {"\"com.example.provider\""})[size_t(0)].stringValue();
  ASSERT_FALSE(directory.empty());
  // The stored form is "U/", the provider's folder name and the file name. Writing it directly
  // stands in for an earlier request in which the app was given the font.
  setPref("issues", Value(Dictionary{{"com.example.app", Value(Array{Value("U/" + directory + "/" + fs::path(bold[0]).filename().string())})}}));
  // The fonts folder is closed to apps.
  fs::permissions(fontFiles(), fs::perms(0700));

  struct Case {
    std::string role;
    std::optional<uid_t> uid;
    bool null;
    std::set<std::string> fonts;
    std::set<std::string> keys;
  };
  // "enum" sees the enabled fonts of both providers. "usage" sees the font issued to it, although
  // that one is disabled, and neither of the enabled ones. "provider" sees its own enabled font
  // but not its disabled one. "none" gets null instead of an empty reply.
  std::vector<Case> cases = {
      {"enum", std::nullopt, false, {sans[0], serif[0]}, {"fontsInfo", "extension", "extension.fontasset"}},
      {"usage", kAppUser, false, {bold[0]}, {"fontsInfo"}},
      {"provider", kAppUser, false, {sans[0]}, {"fontsInfo", "extension.provider", "hide-profilefonts"}},
      {"none", kAppUser, true, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    std::string out = run(client(c.role), {"checkin", "--read"}, c.uid);
    auto l = lines(out);
    // The reply is the first line and the exit status the last. The read results that --read asks
    // for stand in between, so there may be more than two.
    ASSERT_GE(l.size(), 2u) << out;
    EXPECT_EQ(l.back(), "exit 0");
    Value reply = json(l[0]);
    if (c.null) {
      EXPECT_TRUE(reply.isNull()) << out;
      continue;
    }
    std::set<std::string> keys, fonts;
    for (const auto& [k, v] : reply.dictionaryValue()) keys.insert(k);
    for (const auto& [path, info] : reply["fontsInfo"].dictionaryValue()) fonts.insert(path);
    EXPECT_EQ(keys, c.keys) << out;
    EXPECT_EQ(fonts, c.fonts) << out;
    // The key is expected for the provider role alone; where it is present its value has to be
    // true.
    if (reply.find("hide-profilefonts")) {
      EXPECT_TRUE(reply["hide-profilefonts"].boolValue());
    }
    for (const auto& [path, info] : reply["fontsInfo"].dictionaryValue()) {
      // Sandboxed copies lose "disabled"; only fonts the app reaches by name carry a token.
      EXPECT_EQ(info.find("disabled") != nullptr, !c.uid) << path;
      EXPECT_EQ(info.find("data") != nullptr, c.role == "usage") << path;
    }
  }

  // The sandboxed clients cannot open their font, but read it through the token.
  struct Read {
    std::string role, path;
    const char* source;
  };
  // "direct=denied" shows that the folder's mode does keep the app out. The digest after "token="
  // has to equal that of the source font, so the token gives the right file with its contents
  // unchanged.
  for (const auto& r : std::vector<Read>{{"usage", bold[0], kTrueTypeBold}, {"provider", sans[0], kTrueType}}) {
    SCOPED_TRACE(r.role);
    std::string out = run(client(r.role), {"checkin", "--read"}, kAppUser);
    EXPECT_NE(out.find("read " + r.path + " direct=denied token=" + sha256(readBytes(r.source))), std::string::npos) << out;
  }
  // The enumerating client (not sandboxed, may read) reads directly.
  std::string out = run(client("enum"), {"checkin", "--read"});
  // This client runs as the test's own user, root here, so mode 0700 does not stop it and the
  // digest stands after "direct=".
  EXPECT_NE(out.find("read " + serif[0] + " direct=" + sha256(readBytes(kOpenTypeCFF))), std::string::npos) << out;
}

TEST_F(GlyphdServiceTest, FileTokensFollowNoLinkBelowTheFontsFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run sandboxed clients as another user";
  auto bold = install("com.example.provider", {kTrueTypeBold}, false);
  ASSERT_EQ(bold.size(), 1u);
  std::string directory = manager("directoryNameFromIdentifier:completionHandler:", {"\"com.example.provider\""})[size_t(0)].stringValue();
  ASSERT_FALSE(directory.empty());
  const std::string name = fs::path(bold[0]).filename().string();
  // Issued to the app as in an ordinary check-in, so the request itself is in order and the link
  // below is the one thing that differs.
  setPref("issues", Value(Dictionary{{"com.example.app", Value(Array{Value("U/" + directory + "/" + name)})}}));
  fs::permissions(fontFiles(), fs::perms(0700));
  // The provider's folder becomes a link to a folder the app may not read.
  fs::path elsewhere = root / "/var/private";
  writeFile(elsewhere / name, "not a font of the provider");
  fs::permissions(elsewhere, fs::perms(0700));
  // The installed path keeps its text and still leads to a file of the same name, but that file
  // now lies in the private folder. Following the link would hand the app a file it may not open
  // itself.
  fs::rename(fontFiles() / directory, fontFiles() / (directory + ".moved"));
  fs::create_directory_symlink(elsewhere, fontFiles() / directory);

  std::string out = run(client("usage"), {"checkin", "--read"}, kAppUser);
  // "token=-" means the client got nothing through a token, while the font is still listed for it.
  EXPECT_NE(out.find("read " + bold[0] + " direct=denied token=-"), std::string::npos) << out;
}

TEST_F(GlyphdServiceTest, ProviderHearsOfItsOwnAdditionsAndOfEveryRemoval) {
  // The arguments are the number of events to wait for and the seconds to wait at most. The client
  // exits with 0 once it has them and with 1 when the time runs out.
  Program listener({client("provider"), "listen", "2", "60"});
  Program reader({client("enum"), "listen", "3", "60"});
  // Events are sent to clients that have checked in, so installing before both have done so could
  // lose one.
  ASSERT_TRUE(waitFor([&] { return listener.output().find("checked-in") != std::string::npos; }));
  ASSERT_TRUE(waitFor([&] { return reader.output().find("checked-in") != std::string::npos; }));
  auto own = install("com.example.provider", {kTrueType}, true);
  auto other = install("com.example.other", {kOpenTypeCFF}, true);
  Value removed = manager("unregisterAndRemoveFontFilesForIdentifier:completionHandler:", {"\"com.example.other\""});
  EXPECT_TRUE(removed[size_t(0)].isNull());
  ASSERT_EQ(listener.wait(), 0) << listener.output();
  auto l = lines(listener.output());
  // The check-in line and two events. The other provider's addition came between these two events,
  // so if it had been sent here it would stand in the last line, where the removal is expected.
  ASSERT_EQ(l.size(), 3u) << listener.output();
  Value added = json(l[1]);
  std::set<std::string> fonts;
  for (const auto& [path, info] : added[size_t(0)]["fontsInfo"].dictionaryValue()) fonts.insert(path);
  EXPECT_EQ(fonts, (std::set<std::string>{own[0]})) << l[1];
  EXPECT_EQ(added[size_t(1)], Value(Array{Value(platform::fonts::fileURLString(own[0]))}));
  EXPECT_TRUE(added[size_t(2)].isNull());
  Value gone = json(l[2]);
  // An event holds font information, added URLs and removed URLs. A removal has an empty
  // dictionary first and null for the additions; an addition has null in the last place.
  EXPECT_EQ(gone[size_t(0)], Value::emptyDictionary()) << l[2];
  EXPECT_TRUE(gone[size_t(1)].isNull());
  EXPECT_EQ(gone[size_t(2)], Value(Array{Value(platform::fonts::fileURLString(other[0]))}));
  // The enumerating client hears of both additions.
  ASSERT_EQ(reader.wait(), 0) << reader.output();
  auto r = lines(reader.output());
  // The check-in line, two additions and the removal, so index 2 is the second addition.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(json(r[2])[size_t(1)], Value(Array{Value(platform::fonts::fileURLString(other[0]))}));
  // A client without capabilities hears nothing of user fonts.
  EXPECT_EQ(run(client("none"), {"listen", "1", "1"}), "checked-in\nexit 1");
  // ... but of configuration-profile fonts.
  Program none({client("none"), "listen", "1", "60"});
  ASSERT_TRUE(waitFor([&] { return none.output().find("checked-in") != std::string::npos; }));
  // Sent under glyphkeeper's identity, since glyphd refuses this call from apps. The "none" client
  // then gets the URL as removed, with null for the two other values.
  EXPECT_EQ(run(client("keeper"), {"call", "fontChanged:reply:", R"({"urls": ["file:///p.ttf"], "added": false, "kind": 1})"}),
            "[]\nexit 0");
  ASSERT_EQ(none.wait(), 0) << none.output();
  EXPECT_EQ(lines(none.output()).back(), R"([null,null,["file:///p.ttf"]])");
}

TEST_F(GlyphdServiceTest, ScheduledDeletionRemovesRegularFilesInsideTheFontsFolderOnly) {
  setPref("deleteDelay", Value(1.0));
  fs::path due = fontFiles() / "gone" / "a.ttf";
  fs::path outside = root / "/var/user/Library/UserFonts/outside.ttf";
  fs::path link = fontFiles() / "links" / "link.ttf";
  writeFile(due, "a");
  writeFile(outside, "keep");
  fs::create_directories(link.parent_path());
  fs::create_symlink(outside, link);
  // Below the fonts folder by its text, but the two ".." lead to outside.ttf next to it. The link
  // is the other way out: it lies inside the folder and points at the same file.
  std::string climbing = (fontFiles() / "gone" / ".." / ".." / "outside.ttf").string();
  Array paths{Value(due.string()), Value(climbing), Value(link.string())};
  // True says that the paths were stored, not that they may be deleted. Whether each one is
  // allowed is decided later, by the pass that carries the deletion out.
  EXPECT_EQ(run(client("keeper"), {"call", "scheduleFontFilesDeletion:", platform::encodeJson(Value(paths)).bytes}),
            "[true]\nexit 0");
  ASSERT_TRUE(waitFor([&] { return !fs::exists(due); }));
  // The folder goes too once its last file is deleted.
  EXPECT_TRUE(waitFor([&] { return !fs::exists(due.parent_path()); }));
  EXPECT_TRUE(waitFor([&] { return logCount("scheduled deletion failed") == 1; })) << readBytes(log());
  EXPECT_EQ(readBytes(outside), "keep");
  EXPECT_TRUE(fs::is_symlink(link));
  // The paths that were not deleted leave the record as well, so they are not tried again on each
  // pass.
  EXPECT_TRUE(waitFor([&] { return prefs()["delete"].dictionaryValue().empty(); }));

  // The same request from an app is refused.
  fs::path kept = fontFiles() / "kept" / "b.ttf";
  writeFile(kept, "b");
  EXPECT_EQ(run(client("enum"), {"call", "scheduleFontFilesDeletion:", "[\"" + kept.string() + "\"]"}),
            "[false]\nexit 0");
  // The client's false could also come from a record that was not written; the log line shows that
  // the caller was refused.
  ASSERT_TRUE(waitFor([&] { return logCount("scheduleFontFilesDeletion: refused") == 1; })) << readBytes(log());
  EXPECT_TRUE(prefs()["delete"].dictionaryValue().empty());
  EXPECT_TRUE(fs::exists(kept));
}

// The installation service keeps paths until glyphd says it stored them,
// so a record that cannot be written is answered, not left unanswered.
TEST_F(GlyphdServiceTest, ADeletionRecordThatCannotBeWrittenIsAnsweredFalse) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the preferences folder read-only";
  fs::path file = fontFiles() / "later" / "d.ttf";
  writeFile(file, "d");
  const std::vector<std::string> args{"call", "scheduleFontFilesDeletion:", "[\"" + file.string() + "\"]"};
  fs::path folder = prefsFile().parent_path();
  // A bind mount is made first and turned read-only by a remount, because Linux does not apply the
  // read-only flag while creating the bind. File modes would not do here, since the daemon runs as
  // root and root is not held back by them.
  ASSERT_EQ(::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  // The result is kept and compared after the unmount, so a failed expectation does not leave the
  // folder read-only and the temporary root busy.
  std::string refused = run(client("keeper"), args);
  ::umount2(folder.c_str(), MNT_DETACH);
  EXPECT_EQ(refused, "[false]\nexit 0");
  EXPECT_EQ(logCount("the deletion record could not be written"), 1u) << readBytes(log());
  // The same request succeeds as soon as the folder can be written, so the failure left nothing
  // behind that blocks later ones.
  EXPECT_EQ(run(client("keeper"), args), "[true]\nexit 0");
  EXPECT_TRUE(prefs()["delete"].dictionaryValue().contains(file.string()));
}

TEST_F(GlyphdServiceTest, PendingDeletionRunsAtOnceAfterARestart) {
  // An hour, so the timer cannot delete the file during the test. What removes it in the end is
  // the pass at start-up.
  setPref("deleteDelay", Value(3600.0));
  fs::path file = fontFiles() / "later" / "c.ttf";
  writeFile(file, "c");
  double before = platform::clock::calendarSeconds();
  run(client("keeper"), {"call", "scheduleFontFilesDeletion:", "[\"" + file.string() + "\"]"});
  ASSERT_TRUE(waitFor([&] { return prefs()["delete"].dictionaryValue().contains(file.string()); }));
  // Without a date the value becomes 0, which fails the lower bound. The daemon took its time
  // somewhere between the two readings of the clock, hence a range and not one value.
  double date = prefs()["delete"][file.string()].dateValue().value_or(0);
  EXPECT_GE(date, before + 3600);
  EXPECT_LE(date, platform::clock::calendarSeconds() + 3600);
  EXPECT_TRUE(fs::exists(file));

  // Stopped before the record is changed, so that the new date is first seen by a fresh start and
  // not by a timer already running.
  fDaemon.reset();
  // Meanwhile the date came within the due margin.
  setPref("delete", Value(Dictionary{{file.string(), Value::ofDate(platform::clock::calendarSeconds() + 60)}}));
  // The date is 60 s ahead, and a pass takes what is due within 180 s. The file therefore goes
  // right after the start and not a minute later.
  startGlyphd();
  ASSERT_TRUE(waitFor([&] { return !fs::exists(file); }));
  EXPECT_TRUE(waitFor([&] { return prefs()["delete"].dictionaryValue().empty(); }));
}

TEST_F(GlyphdServiceTest, PickerAndWebContentCheckins) {
  auto sans = install("com.example.provider", {kTrueType}, true);
  auto bold = install("com.example.provider", {kTrueTypeBold}, false);
  std::string directory = manager("directoryNameFromIdentifier:completionHandler:", {"\"com.example.provider\""})[size_t(0)].stringValue();
  setPref("issues", Value(Dictionary{{"com.example.app", Value(Array{Value("U/" + directory + "/" + fs::path(bold[0]).filename().string())})}}));
  struct Case {
    std::string role;
    std::vector<std::string> args;
    std::optional<std::set<std::string>> fonts;  // nullopt: a null reply
  };
  // The same program gets different answers by entry point: the picker is served with --picker and
  // refused without it. With "netloom" the usage client gets an empty font list although a font
  // was issued to it, while "none" gets null.
  std::vector<Case> cases = {
      {"picker", {"checkin", "--picker"}, std::set<std::string>{sans[0]}},
      {"enum", {"checkin", "--picker"}, std::nullopt},
      // The font picker through checkin: is an app like any other.
      {"picker", {"checkin"}, std::nullopt},
      {"enum", {"netloom"}, std::set<std::string>{sans[0]}},
      // Not a provider: no identifier reaches the web-content set-up, so no issued fonts.
      {"usage", {"netloom"}, std::set<std::string>{}},
      {"none", {"netloom"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role + " " + c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    std::string out = run(client(c.role), c.args);
    auto l = lines(out);
    // Without --read the client prints just the reply before its exit line.
    ASSERT_EQ(l.size(), 2u) << out;
    EXPECT_EQ(l[1], "exit 0");
    Value reply = json(l[0]);
    if (!c.fonts) {
      EXPECT_TRUE(reply.isNull()) << out;
      continue;
    }
    std::set<std::string> fonts;
    for (const auto& [path, info] : reply["fontsInfo"].dictionaryValue()) fonts.insert(path);
    EXPECT_EQ(fonts, *c.fonts) << out;
    EXPECT_EQ(reply.find("extension") != nullptr, c.role != "usage") << out;
    EXPECT_EQ(reply.find("hide-profilefonts") != nullptr, false) << out;
  }
  // A sandboxed app that can read its issued font itself is not handed it.
  EXPECT_EQ(run(client("usage"), {"checkin"}), "{\"fontsInfo\":{}}\nexit 0");
}

TEST_F(GlyphdServiceTest, AssetRequestsRegisterMissingAssetsForEntitledApps) {
  fs::path store = root / "/var/Parcelbay/AssetsV2/com_orvane_Parcelbay_Font7";
  // The contents are those of a real font, because the asset is going to be registered and not
  // merely copied.
  writeFile(store / "asset-one/AssetData/DejaVuSans.ttf", readBytes(kTrueType));
  // One path has the layout the daemon accepts. The second lies in the store but not under
  // AssetData, and the third is outside the store; these two are skipped and logged.
  Array paths{Value((store / "asset-one/AssetData/DejaVuSans.ttf").string()),
              Value((store / "asset-one/Other/x.ttf").string()), Value("/elsewhere/y.ttf")};
  std::string request = platform::encodeJson(Value(paths)).bytes;
  // Without the entitlement the answer is false and null. The paths are not examined either, as
  // the count of 2 at the end shows: the second request alone accounts for it.
  EXPECT_EQ(run(client("none"), {"call", "synchronizeFontAssets:reply:", request}), "[false,null]\nexit 0");
  std::string out = run(client("enum"), {"call", "synchronizeFontAssets:reply:", request});
  Value reply = json(lines(out).front());
  ASSERT_TRUE(reply[size_t(0)].boolValue()) << out;
  std::set<std::string> fonts;
  for (const auto& [path, info] : reply[size_t(1)]["fontsInfo"].dictionaryValue()) fonts.insert(path);
  // The copy keeps the asset's folder name but not the AssetData level in between.
  std::string copy = (root / "/var/user/Library/UserFonts/FontAssets/asset-one/DejaVuSans.ttf").string();
  EXPECT_EQ(fonts, (std::set<std::string>{copy})) << out;
  EXPECT_EQ(readBytes(copy), readBytes(kTrueType));
  EXPECT_EQ(logCount("synchronizeFontAssets got a non-asset font file path"), 2u);
}

TEST_F(GlyphdServiceTest, InstallationServiceMethodsAreRefusedFromApps) {
  struct Case {
    std::string method, argument, reply, keeperReply;
  };
  // For the first two methods a refused call and an accepted one give the same reply, so the log
  // has to tell them apart. The deletion request answers false and true.
  std::vector<Case> cases = {
      {"fontChanged:reply:", R"({"urls": ["file:///x.ttf"], "added": false, "kind": 1})", "[]", "[]"},
      {"updatingUserFonts:", "", "[]", "[]"},
      {"scheduleFontFilesDeletion:", R"(["/x.ttf"])", "[false]", "[true]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    std::vector<std::string> args{"call", c.method};
    // updatingUserFonts: takes no argument, and an empty string would be passed on as one.
    if (!c.argument.empty()) args.push_back(c.argument);
    EXPECT_EQ(run(client("enum"), args), c.reply + "\nexit 0");
    EXPECT_TRUE(waitFor([&] { return logCount(c.method + " refused") == 1; })) << readBytes(log());
    EXPECT_EQ(run(client("keeper"), args), c.keeperReply + "\nexit 0");
  }
  // One refusal for each method, all from the app. The calls made under glyphkeeper's identity
  // added none.
  EXPECT_EQ(logCount(" refused"), 3u) << readBytes(log());
  // Every handler went with its connection (the six clients', and the readiness probe's).
  EXPECT_TRUE(waitFor([&] { return logCount("GlyphcastHandler deallocated.") >= 6; })) << readBytes(log());
}

// The missing-fonts dialog's process: listens as the dialog service,
// records each activation and answers with `answer` (unless it is null).
class DialogService {
 public:
  // Runs inside the test process and registers under the service's name in the current root, so it
  // is created in a test body, after SetUp. With a null answer it records the activation and
  // leaves the request open.
  explicit DialogService(std::optional<Array> answer) : fAnswer(std::move(answer)) {
    fListener = platform::ipc::Listener::forService("com.orvane.FontInstallViewService");
    EXPECT_TRUE(fListener);
    fListener->setTargetQueue(platform::dispatch::Queue::serial("test.dialog"));
    fListener->setAcceptHandler([this](const std::shared_ptr<platform::ipc::Connection>& c) {
      auto object = std::make_shared<platform::ipc::ExportedObject>();
      // The call carries the controller's name, an endpoint to answer to and the user information.
      // The answer does not travel back as a reply: a new connection is opened to the endpoint and
      // doneWithMissingFonts: is called on it.
      object->implement("activateAlert:endpoint:userInfo:", [this](const platform::ipc::Call& call) {
        std::lock_guard<std::mutex> lock(fMutex);
        fUserInfos.push_back(call[2].value());
        EXPECT_EQ(call[0].value().stringValue(), "FontInstallMissingController");
        if (!fAnswer) return;
        auto back = platform::ipc::Connection::toEndpoint(call[1].endpoint());
        back->setRemoteInterface(glyphd::MissingFontsDialogHandler::fontInstallViewServiceProtocol());
        back->setEventHandler([](const platform::ipc::Event&) {});
        back->resume();
        back->remoteObjectProxy().call("doneWithMissingFonts:", {Value(*fAnswer)});
        // Keeps a reference to the connection beyond the end of this handler, which would
        // otherwise drop its own on return.
        fBacks.push_back(back);
      });
      // Interface, object and event handler are set before resume(), so no message can arrive
      // while one of them is absent.
      c->setExportedInterface(glyphd::homescreen::RemoteAlertHandle::alertInterface());
      c->setExportedObject(object);
      c->setEventHandler([](const platform::ipc::Event&) {});
      c->resume();
      std::lock_guard<std::mutex> lock(fMutex);
      fConnections.push_back(c);
      return true;
    });
    fListener->resume();
  }
  ~DialogService() {
    // The listener goes first, so no connection is added after kill() has emptied the list.
    fListener->cancel();
    kill();
  }
  std::vector<Value> userInfos() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fUserInfos;
  }
  // The dialog process ends: every connection it had goes.
  void kill() {
    // Cancels the connections accepted so far. The listener keeps running, and the connections
    // opened for answers in fBacks are not touched.
    std::lock_guard<std::mutex> lock(fMutex);
    for (auto& c : fConnections) c->cancel();
    fConnections.clear();
  }

 private:
  std::optional<Array> fAnswer;
  std::shared_ptr<platform::ipc::Listener> fListener;
  // Guards the recorded data and the lists of connections: handlers fill them on the listener's
  // queue while the test thread reads or clears them.
  std::mutex fMutex;
  std::vector<Value> fUserInfos;
  std::vector<std::shared_ptr<platform::ipc::Connection>> fConnections;
  std::vector<std::shared_ptr<platform::ipc::Connection>> fBacks;
};

class FontRequestTest : public GlyphdServiceTest {
 protected:
  // The home screen's state is a file with the path of the program in front. Writing it decides
  // which client may be shown the dialog.
  void foreground(const std::string& role) { writeFile(root / "/var/run/homescreen/foreground", "/usr/bin/glyphclient-" + role + "\n"); }
  // Apps run as another user: a font they cannot read is handed to them.
  std::string request(const std::string& role, const std::string& descriptors) {
    return run(client(role), {"call", "requestFonts:reply:", descriptors}, kAppUser);
  }
  // The fonts are the keys of the first reply value. An empty set can mean an empty answer as well
  // as a failed client, so tests print the raw output along with it.
  std::set<std::string> fontsOf(const std::string& out) {
    std::set<std::string> fonts;
    auto l = lines(out);
    if (l.empty()) return fonts;
    Value reply = json(l.front());
    for (const auto& [path, info] : reply[size_t(0)].dictionaryValue()) fonts.insert(path);
    return fonts;
  }
  // One event per line in the order of writing, so an index counts the requests reported so far.
  std::vector<Value> analytics() {
    std::vector<Value> out;
    for (const auto& l : lines(readBytes(root / "/var/db/analytics/events.jsonl"))) out.push_back(json(l));
    return out;
  }
};

TEST_F(FontRequestTest, EnabledFontsComeAtOnceAndDisabledOnesThroughTheDialog) {
  auto sans = install("com.example.provider", {kTrueType, kTrueTypeBold}, true);
  auto serif = install("com.example.provider", {kOpenTypeCFF}, false);
  // Names the one disabled font, as if the user had chosen to install it. The same answer is given
  // to every activation.
  DialogService dialog(Array{Value(Dictionary{{"uniqueID", Value("FreeSerif")},
                                              {"installProvider", Value("com.example.provider")}})});
  // A PostScript name of a known family brings the family's other faces too.
  std::string out = request("enum", R"([{"_kZHFontNameAttribute": "DejaVuSans-Bold"}])");
  // The bold face alone was asked for and two files come back, the regular one included.
  EXPECT_EQ(fontsOf(out), (std::set<std::string>(sans.begin(), sans.end()))) << out;
  EXPECT_TRUE(dialog.userInfos().empty());
  auto events = analytics();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event"].stringValue(), "com.orvane.font-privacy");
  EXPECT_EQ(events[0]["payload"]["name"].stringValue(), "com.example.reader");
  EXPECT_EQ(events[0]["payload"]["misses"].uint64Value(), 0u);
  EXPECT_EQ(events[0]["payload"]["suggestions"].uint64Value(), 0u);
  EXPECT_EQ(events[0]["payload"]["resolved"].uint64Value(), 1u);
  EXPECT_TRUE(waitFor([&] { return prefs()["resolved"].int64Value() == 1; }));

  // Without the entitlement: an empty answer, no count.
  EXPECT_EQ(request("none", R"([{"_kZHFontFamilyNameAttribute": "DejaVu Sans"}])"), "[{}]\nexit 0");
  EXPECT_EQ(logCount("does not have an entitlement to use custom fonts."), 1u) << readBytes(log());

  // In the background the dialog is not shown: only what is enabled.
  out = request("usage", R"([{"_kZHFontFamilyNameAttribute": "FreeSerif"}, {"_kZHFontNameAttribute": "Nowhere-Regular"}])");
  // FreeSerif is installed but disabled and Nowhere-Regular does not exist, so nothing is left to
  // hand out without the dialog.
  EXPECT_EQ(fontsOf(out), std::set<std::string>{}) << out;
  EXPECT_EQ(logCount("tried to show missing fonts dialog in the background"), 1u);
  EXPECT_TRUE(dialog.userInfos().empty());

  // From here on the requesting client is the one in front, which is what the refused attempt
  // above lacked.
  foreground("enum");
  out = request("enum", R"([{"_kZHFontFamilyNameAttribute": "FreeSerif"}, {"_kZHFontNameAttribute": "Nowhere-Regular"}])");
  EXPECT_EQ(fontsOf(out), (std::set<std::string>{serif[0]})) << out << readBytes(log());
  auto infos = dialog.userInfos();
  ASSERT_EQ(infos.size(), 1u);
  // Both names reach the dialog. A font nobody provides has an empty provider list and no
  // uniqueID; a disabled one names its provider and the ID the answer refers to.
  EXPECT_EQ(platform::encodeJson(infos[0]).bytes,
            R"({"fonts":[{"displayName":"Nowhere-Regular","providers":[]},)"
            R"({"displayName":"FreeSerif","providers":["com.example.provider"],"uniqueID":"FreeSerif"}]})");
  // Enabled now: the next request needs no dialog, and the font was issued to the app.
  EXPECT_TRUE(waitFor([&] { return prefs()["issues"]["com.example.reader"].size() == 3; })) << readBytes(prefsFile());
  // The three issued paths are the two DejaVu faces from the first request and FreeSerif from the
  // dialog.
  out = request("enum", R"([{"_kZHFontFamilyNameAttribute": "FreeSerif"}])");
  EXPECT_EQ(fontsOf(out), (std::set<std::string>{serif[0]})) << out;
  EXPECT_EQ(dialog.userInfos().size(), 1u);
  EXPECT_TRUE(waitFor([&] { return prefs()["missed"].int64Value() == 2 && prefs()["resolved"].int64Value() == 2; }))
      << readBytes(prefsFile());
  events = analytics();
  // Four requests from entitled clients; the one from "none" left no event. Index 2 is the request
  // with the dialog: Nowhere-Regular is its miss and FreeSerif its suggestion.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2]["payload"]["misses"].uint64Value(), 1u);
  EXPECT_EQ(events[2]["payload"]["suggestions"].uint64Value(), 1u);
}

TEST_F(FontRequestTest, SecondRequestWaitsUntilTheDialogProcessEnds) {
  auto sans = install("com.example.provider", {kTrueType}, true);
  DialogService dialog(std::nullopt);  // never answers
  foreground("usage");
  // Started as a Program and not through run(), because it does not end until the dialog's process
  // does.
  Program first({client("usage"), "call", "requestFonts:reply:", R"([{"_kZHFontFamilyNameAttribute": "Missing"}])"});
  ASSERT_TRUE(waitFor([&] { return dialog.userInfos().size() == 1; }));
  Program second({client("enum"), "call", "requestFonts:reply:", R"([{"_kZHFontFamilyNameAttribute": "DejaVu Sans"}])"});
  ASSERT_TRUE(waitFor([&] { return logCount("Previous ZHFontManagerRequestFonts call has not been resolved.") == 1; }))
      << readBytes(log());
  // The second client asks for an enabled font that needs no dialog, and it still gets no answer
  // while the first request is open.
  EXPECT_EQ(second.output(), "");
  dialog.kill();
  EXPECT_EQ(first.wait(), 0);
  // The lost dialog counts as no choice, so the first client gets an empty dictionary and not an
  // error. After that the waiting request is served as usual.
  EXPECT_EQ(first.output(), "[{}]\n");
  EXPECT_EQ(second.wait(), 0);
  EXPECT_EQ(fontsOf(second.output()), (std::set<std::string>{sans[0]})) << second.output();
}

TEST_F(FontRequestTest, OnlyThePickerHandsFontsToAClient) {
  install("com.example.provider", {kTrueType}, true);
  // An anonymous listener supplies a genuine endpoint. Its handler turns every connection away,
  // since a refused request gives nobody a reason to connect.
  auto listener = platform::ipc::Listener::anonymous();
  listener->setAcceptHandler([](const std::shared_ptr<platform::ipc::Connection>&) { return false; });
  listener->resume();
  // A caller that is not the picker is refused, also with a real endpoint.
  auto connection = platform::ipc::Connection::toService("com.orvane.glyphd");
  connection->setRemoteInterface(glyphd::glyphcastDaemonProtocol());
  connection->setEventHandler([](const platform::ipc::Event&) {});
  connection->resume();
  // Left without a value, so a reply that did not arrive differs from the false that is expected.
  // The call is synchronous, so the reply has been handled when it returns.
  std::optional<bool> handed;
  EXPECT_TRUE(connection->synchronousRemoteObjectProxy().call(
      "requestFonts:forClient:reply:", {Value("DejaVuSans"), listener->endpoint()},
      [&](const platform::ipc::Arguments& reply) { handed = reply[0].value().boolValue(); }));
  EXPECT_EQ(handed, std::optional<bool>(false));
  connection->cancel();
  EXPECT_TRUE(waitFor([&] { return logCount("requestFonts:forClient: refused") == 1; }));
  // The client tool cannot pass an endpoint: a null one is no endpoint, and
  // the call is refused before it is sent.
  std::string out = run(client("enum"), {"call", "requestFonts:forClient:reply:", "\"DejaVuSans\"", "null"});
  EXPECT_TRUE(out.ends_with("exit 1")) << out;
  // The count has not moved since the first refusal, which shows that the call with the null
  // endpoint did not get as far as glyphd.
  EXPECT_EQ(logCount("requestFonts:forClient: refused"), 1u);
  listener->cancel();
}

TEST_F(FontRequestTest, ResumedProvidersAreWarnedWhenTheRequestFinishes) {
  ShellService alerts(homescreen::SystemAlert::kServiceName, homescreen::SystemAlert::alertServiceInterface(),
                      "presentAlert:reply:", Value(uint64_t(0)));
  ShellService workspace(homescreen::kWorkspaceServiceName, homescreen::workspaceServiceInterface(),
                         "openURL:options:reply:", Value(true));
  // The provider's app declares the scheme "shopfonts" under the name "shop". The suspension entry
  // below uses the same pair, and the display name "Font Shop" is what the alert has to show.
  Dictionary type{{"ZBBundleURLName", Value("shop")}, {"ZBBundleURLSchemes", Value(Array{Value("shopfonts")})}};
  fs::create_directories(root / "/var/containers/Bundle/Application/Shop.app");
  ASSERT_EQ(platform::writePropertyList(root / "/var/containers/Bundle/Application/Shop.app/Info.plist",
                                        Value(Dictionary{{"ZBBundleIdentifier", Value("com.example.provider")},
                                                         {"ZBBundleDisplayName", Value("Font Shop")},
                                                         {"ZBBundleURLTypes", Value(Array{Value(type)})}})),
            "");
  auto sans = install("com.example.provider", {kTrueType}, true);
  // A suspended provider whose user has not been warned yet.
  manager("suspendFontProvider:completionHandler:", {"\"com.example.provider\""});
  // setPref replaces the whole value of the key, so this provider is the one entry in it. The
  // entry carries what the warning needs: the URL name, the scheme and the expiry date.
  setPref("suspended", Value(Dictionary{{"com.example.provider",
                                         Value(Dictionary{{"url", Value("shop")}, {"scheme", Value("shopfonts")},
                                                          {"expirationDate", Value::ofDate(900'000'000)}})}}));
  foreground("enum");
  std::string out = request("enum", R"([{"_kZHFontFamilyNameAttribute": "DejaVu Sans"}])");
  // Resumed for the request: the font is enabled again and handed out.
  EXPECT_EQ(fontsOf(out), (std::set<std::string>{sans[0]})) << out;
  // The warning comes at once, also with the app in front.
  ASSERT_TRUE(waitFor([&] { return alerts.calls().size() == 1; })) << readBytes(log());
  EXPECT_NE(alerts.calls()[0]["header"].stringValue().find("Font Shop"), std::string::npos);
  ASSERT_TRUE(waitFor([&] { return workspace.calls().size() == 1; }));
  // The provider's own app is told through its scheme, separately from the alert to the user.
  EXPECT_EQ(workspace.calls()[0].stringValue(), "shopfonts://?expiration=0");
  EXPECT_TRUE(waitFor([&] { return prefs()["warned"]["com.example.provider"].boolValue(); }));
  // Warned once: the next request shows nothing.
  request("enum", R"([{"_kZHFontFamilyNameAttribute": "DejaVu Sans"}])");
  // The mark in "warned" was awaited before the second request, so that request has to find it and
  // leave the count at one.
  EXPECT_EQ(alerts.calls().size(), 1u);

  // The check-subscription event (from anyone) starts a check, which reports.
  EXPECT_EQ(run(client("none"), {"post", "com.orvane.distnoted.matching",
                                 R"({"Notification": "GlyphcastDaemonCheckSubscriptionNotification"})"}),
            "posted\nexit 0");
  // The event is posted without waiting for the check to finish, so the report is polled for in
  // the analytics file.
  ASSERT_TRUE(waitFor([&] {
    for (const auto& e : analytics())
      if (e["event"].stringValue() == "com.orvane.font-provider") return true;
    return false;
  }));
  for (const auto& e : analytics())
    if (e["event"].stringValue() == "com.orvane.font-provider") {
      // One provider app, and two resolved requests since the counters were last read: the two for
      // DejaVu Sans above.
      EXPECT_EQ(e["payload"]["apps"].uint64Value(), 1u);
      EXPECT_EQ(e["payload"]["resolved"].uint64Value(), 2u);
    }
  EXPECT_EQ(alerts.calls().size(), 1u);
}

TEST_F(GlyphdServiceTest, SurvivesTheAdversarialClient) {
  // This test process, admitted by its uid as an app that enumerates and provides fonts.
  writeFile(root / "/etc/lumaro/identities/zz-adversary.json", R"({"identities": [{"uid": )" +
                                                                     std::to_string(::getuid()) + R"(,
      "signingIdentifier": "com.example.adversary",
      "entitlements": {"com.orvane.developer.user-fonts": ["font-enumeration", "system-installation"]}}]})");
  platform::ipc::testing::AdversarialClient::Options options;
  // Lets the client tell an error reply from a daemon that has died: running() turns false as soon
  // as the process has ended.
  options.alive = [this] { return fDaemon->running(); };
  options.methods["sendFonts:reply:"].unanswered = true;  // never replies, by design
  platform::ipc::testing::AdversarialClient adversary("com.orvane.glyphd", options);
  auto report = adversary.attack(glyphd::glyphcastDaemonProtocol(), "checkin:", {});
  EXPECT_TRUE(report.ok()) << report.summary();
}

TEST_F(GlyphdServiceTest, AppRemovalEventsAreTakenFromTheAppRegistryOnly) {
  auto gone = install("com.example.gone", {kTrueType}, true);
  auto kept = install("com.example.provider", {kTrueTypeBold}, true);
  // Two copies of the same client post the same event, so nothing but the registered identity can
  // make the difference. The identities are added while the services are already running.
  fs::copy_file(binDir() / "glyphclient", root / "/usr/bin/appwarden");
  fs::copy_file(binDir() / "glyphclient", root / "/usr/bin/pretender");
  writeFile(root / "/etc/lumaro/identities/events.json", R"({"identities": [
    {"executable": "/usr/bin/appwarden", "signingIdentifier": "com.orvane.Appwarden"},
    {"executable": "/usr/bin/pretender", "signingIdentifier": "com.example.pretender"}]})");
  std::string event = R"({"Notification": "com.orvane.Appwarden.applicationUnregistered",
                          "UserInfo": {"bundleIDs": ["com.example.gone"]}})";
  // Asks glyphkeeper for the number of enabled fonts of a provider, so the result is the service's
  // own view and not the state of the files.
  auto registered = [&](const std::string& provider) {
    return manager("registeredFontsForIdentifier:enabled:completionHandler:", {"\"" + provider + "\"", "true"})[size_t(0)].size();
  };
  ASSERT_EQ(registered("com.example.gone"), 1u);
  EXPECT_EQ(run((root / "/usr/bin/pretender").string(), {"post", "com.orvane.distnoted.matching", event}), "posted\nexit 0");
  // The log line is awaited before the count is checked. Otherwise the count could be right simply
  // because the event had not been handled yet.
  EXPECT_TRUE(waitFor([&] { return logCount("ignored: not sent by the app registry") == 1; })) << readBytes(log());
  EXPECT_EQ(registered("com.example.gone"), 1u);
  EXPECT_TRUE(fs::exists(gone[0]));
  EXPECT_EQ(run((root / "/usr/bin/appwarden").string(), {"post", "com.orvane.distnoted.matching", event}), "posted\nexit 0");
  // The post returns before the fonts are removed, hence the polling. The other provider's font
  // shows that the removal is limited to the identifiers in the event.
  EXPECT_TRUE(waitFor([&] { return registered("com.example.gone") == 0; }));
  EXPECT_EQ(registered("com.example.provider"), 1u);
  EXPECT_TRUE(fs::exists(kept[0]));
}

TEST_F(GlyphdServiceTest, OldFontAssetsArePurgedOnceAndObsoleteOnesOnNotice) {
  fs::path store = root / "/var/Parcelbay/AssetsV2";
  // Makes an asset with a single dummy file and returns the asset's folder, which is what a purge
  // removes.
  auto asset = [&](const std::string& type, const std::string& id) {
    writeFile(store / type / id / "AssetData/font.ttf", "x");
    return store / type / id;
  };
  // Started once already: "version" is 2 and a new old-type asset stays.
  EXPECT_TRUE(waitFor([&] { return prefs()["version"].int64Value() == 2; }));
  // The daemon is down while the asset appears, so the start that follows is what would have to
  // remove it.
  fDaemon.reset();
  fs::path first = asset("com_orvane_Parcelbay_Font6", "old-one");
  startGlyphd();
  fDaemon.reset();
  EXPECT_TRUE(fs::exists(first));
  // With "version" below 2 every asset of the old type goes, once.
  setPref("version", Value(int64_t(1)));
  // Same asset and same start as before, but with the stored version set back to 1. The version
  // returns to 2 afterwards, so a later start leaves such assets alone again.
  startGlyphd();
  EXPECT_TRUE(waitFor([&] { return !fs::exists(first); }));
  EXPECT_TRUE(waitFor([&] { return prefs()["version"].int64Value() == 2; }));

  fs::path retired = asset("com_orvane_Parcelbay_Font7", "retired");
  fs::path current = asset("com_orvane_Parcelbay_Font7", "current");
  // The catalog marks "retired" with a state and gives none for "current". Both are of the newer
  // type, so the purge by version does not concern them.
  writeFile(root / "/var/Parcelbay/Catalogs/com_orvane_Parcelbay_Font7.plist",
            R"({"assets": [{"identifier": "retired", "state": 3}, {"identifier": "current"}]})");
  // Posted by an ordinary client: unlike the app registry's events, this notice is acted on
  // whoever sends it.
  EXPECT_EQ(run(client("enum"), {"post", "com.orvane.notifyd.matching",
                                 R"({"Notification": "com.orvane.Parcelbay.Font7.ma.cached-metadata-updated"})"}),
            "posted\nexit 0");
  EXPECT_TRUE(waitFor([&] { return !fs::exists(retired); })) << readBytes(log());
  EXPECT_TRUE(fs::exists(current));
  EXPECT_TRUE(waitFor([&] { return logCount("Obsolete font asset") == 1; })) << readBytes(log());
}

TEST_F(GlyphdServiceTest, AssetCopiedIntoTheStoreIsRegistered) {
  fs::path store = root / "/var/Parcelbay/AssetsV2/com_orvane_Parcelbay_Font7";
  // The watch starts (and makes the folder) after the first synchronization.
  ASSERT_TRUE(waitFor([&] { return fs::exists(store); }));
  // Built outside the store and copied in afterwards, so the asset appears below the watched
  // folder while the watch is active, without any client asking for it.
  fs::path staging = root / "/staging/asset-two";
  writeFile(staging / "AssetData/DejaVuSans.ttf", readBytes(kTrueType));
  fs::copy(staging, store / "asset-two", fs::copy_options::recursive);
  fs::path copy = root / "/var/user/Library/UserFonts/FontAssets/asset-two/DejaVuSans.ttf";
  EXPECT_TRUE(waitFor([&] { return fs::exists(copy); })) << readBytes(log());
  EXPECT_TRUE(waitFor([&] { return logCount("synchronizeFontAssets result - success") >= 1; })) << readBytes(log());
}

// --- Failures, kills and full disks ---

std::vector<std::string> dejaVuFonts() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator("/usr/share/fonts/truetype/dejavu"))
    if (e.path().extension() == ".ttf") out.push_back(e.path().string());
  // Directory iteration has no defined order. Sorting makes each call return the same list.
  std::sort(out.begin(), out.end());
  return out;
}

// Each font is named by its file URL and numbered by its position, the form that install requests
// take and that uninstall requests accept too.
Array fontInfos(const std::vector<std::string>& fonts) {
  Array infos;
  for (const auto& f : fonts)
    infos.push_back(Value(Dictionary{{"QNZHFontFileURLAttribute", platform::fonts::fileURLString(f)},
                                     {"parameterIndexes", Value(Array{Value(int64_t(infos.size()))})}}));
  return infos;
}

// Names fonts by their installed path instead of the file they came from.
Array pathInfos(const std::vector<std::string>& paths) {
  Array infos;
  for (const auto& p : paths)
    infos.push_back(Value(Dictionary{{"actualPath", p}, {"parameterIndexes", Value(Array{Value(int64_t(infos.size()))})}}));
  return infos;
}

// Adds ways to compare the four places that must agree after a failure: the table of registered
// fonts, the provider's record, the files in its folder and the deletions still pending in either
// service.
class GlyphdRecoveryTest : public GlyphdServiceTest {
 protected:
  // The argument lists start with the program, so they serve both request(), which waits for the
  // reply, and a Program that a test wants to interrupt.
  std::vector<std::string> installArgs(const std::string& provider, const std::vector<std::string>& fonts) {
    return {(root / "/usr/bin/fontclient-manager").string(), "installFonts:forIdentifier:enabled:completionHandler:",
            platform::encodeJson(Value(fontInfos(fonts))).bytes, "\"" + provider + "\"", "true"};
  }
  std::vector<std::string> uninstallArgs(const std::string& provider, const std::vector<std::string>& paths) {
    return {(root / "/usr/bin/fontclient-manager").string(), "uninstallFonts:forIdentifier:completionHandler:",
            platform::encodeJson(Value(pathInfos(paths))).bytes, "\"" + provider + "\""};
  }
  // Identifies fonts by their source file, so glyphkeeper has to find the installed copy itself.
  std::vector<std::string> uninstallURLArgs(const std::string& provider, const std::vector<std::string>& fonts) {
    Array infos = fontInfos(fonts);
    return {(root / "/usr/bin/fontclient-manager").string(), "uninstallFonts:forIdentifier:completionHandler:",
            platform::encodeJson(Value(infos)).bytes, "\"" + provider + "\""};
  }
  // The reply of a request, or null when the client failed.
  Value request(const std::vector<std::string>& argv, std::optional<uid_t> uid = std::nullopt) {
    std::vector<std::string> args(argv.begin() + 1, argv.end());
    auto l = lines(run(argv[0], args, uid));
    // A reply counts when the client also exited with 0. Otherwise the result is null, which a
    // test can tell from a reply, since replies are arrays.
    return l.size() >= 2 && l.back() == "exit 0" ? json(l[0]) : Value();
  }
  // Asked anew on each call, because a provider that was forgotten gets a different folder when it
  // returns.
  std::string providerFolder(const std::string& provider) {
    std::string name = manager("directoryNameFromIdentifier:completionHandler:", {"\"" + provider + "\""})[size_t(0)].stringValue();
    return (fontFiles() / name).string();
  }
  // Registered files of a provider folder.
  std::set<std::string> registered(const std::string& folder) {
    std::set<std::string> out;
    // Read straight from the table's file, which works even while glyphkeeper is stopped. An
    // absent or unreadable table counts as empty.
    auto table = platform::fonts::VJFontReadCacheInfo(platform::fonts::VJFontCopyUserFontsCacheInfoFileURL());
    for (const auto& [path, entry] : table.value_or(Dictionary{}))
      if (fs::path(path).parent_path() == folder) out.insert(path);
    return out;
  }
  // Files the provider's registration record names.
  std::set<std::string> recorded(const std::string& folder) {
    std::set<std::string> out;
    // The record lies two levels up from the files: for UserFonts/FontFiles/X it is
    // UserFonts/X.plist. It holds plain file names, which are joined to the folder again for the
    // comparison.
    fs::path file = fs::path(folder).parent_path().parent_path() / (fs::path(folder).filename().string() + ".plist");
    auto decoded = platform::decodePropertyList(readBytes(file));
    for (const auto& [name, info] : decoded.value.dictionaryValue()) out.insert((fs::path(folder) / name).string());
    return out;
  }
  std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> out;
    // The error code keeps this from throwing when the folder does not exist or goes away during
    // the walk; the set is then empty or holds what was read so far.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.insert(it->path().string());
    return out;
  }
  // The record names exactly the registered files, and no other file is
  // left in the folder once glyphd has deleted what was scheduled.
  void expectConsistent(const std::string& folder) {
    // A name with ".partial." would be a copy that was not finished, and a restart has to have
    // cleared those away.
    for (const auto& f : filesIn(folder)) EXPECT_EQ(f.find(".partial."), std::string::npos) << f;
    EXPECT_EQ(registered(folder), recorded(folder));
    // Polled, unlike the comparison before it: the files go when glyphd's deletion pass runs,
    // while table and record must agree already.
    EXPECT_TRUE(waitFor([&] { return filesIn(folder) == recorded(folder); }))
        << filesIn(folder).size() << " files, " << recorded(folder).size() << " recorded";
  }
  // glyphkeeper's preference domain (this process runs as the same user).
  fs::path keeperPrefsFile() const { return platform::prefs::domainFile("com.orvane.Glyphcast.glyphkeeper"); }
  std::set<std::string> keeperPending() {
    std::set<std::string> out;
    // Held in a variable so that the array outlives the loop even if arrayValue() refers into it.
    const Value stored = json(readBytes(keeperPrefsFile()));
    for (const auto& p : stored["pendingDeletion"].arrayValue()) out.insert(p.stringValue());
    return out;
  }
  // Paths glyphd has stored for deletion.
  std::set<std::string> scheduled() {
    std::set<std::string> out;
    const Value stored = prefs();
    for (const auto& [path, date] : stored["delete"].dictionaryValue()) out.insert(path);
    return out;
  }
  fs::path recordFileOf(const std::string& folder) const {
    return fs::path(folder).parent_path().parent_path() / (fs::path(folder).filename().string() + ".plist");
  }
  // Has glyphd delete a file of its own (deleteDelay 1) and waits until it
  // is gone: any deletion scheduled before it has been carried out by then.
  void awaitADeletionPass() {
    // The counter gives each marker a name of its own, so the wait cannot end because of an
    // earlier one. The caller has to set the short delay, or the marker outlives the wait.
    fs::path marker = fontFiles() / ("marker-" + std::to_string(fMarkers++));
    writeFile(marker, "marker");
    run(client("keeper"), {"call", "scheduleFontFilesDeletion:", "[\"" + marker.string() + "\"]"});
    EXPECT_TRUE(waitFor([&] { return !fs::exists(marker); })) << readBytes(log());
  }
  int fMarkers = 0;
  size_t keeperLogCount(const std::string& text) {
    std::string l = readBytes(keeperLog());
    size_t n = 0;
    for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) ++n;
    return n;
  }
};

// A small tmpfs over the user-fonts folder, unmounted when the object goes.
class SmallDisk {
 public:
  explicit SmallDisk(fs::path at) : fAt(std::move(at)) {
    fs::create_directories(fAt);
    // The mount hides what the folder held before. 16 MB takes the few fonts installed here and is
    // filled quickly.
    fMounted = ::mount("tmpfs", fAt.c_str(), "tmpfs", 0, "size=16m,mode=0755") == 0;
  }
  ~SmallDisk() {
    if (fMounted) ::umount2(fAt.c_str(), MNT_DETACH);
  }
  bool mounted() const { return fMounted; }
  bool setReadOnly(bool readOnly) {
    // The size is given again with the remount, so the limit stays the same when the flag is
    // switched.
    return ::mount(nullptr, fAt.c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), "size=16m,mode=0755") == 0;
  }
  // Fills the disk to its last byte; false when it could not.
  bool fill() {
    int fd = ::open((fAt / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string chunk(4096, 'x');
    // Whole blocks until one no longer fits, then single bytes for whatever room is left in the
    // last one. Both loops end when write reports a failure.
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    for (char c = 'x'; ::write(fd, &c, 1) == 1;) {
    }
    ::close(fd);
    return true;
  }
  void unfill() { fs::remove(fAt / "filler"); }

 private:
  fs::path fAt;
  bool fMounted = false;
};

TEST_F(GlyphdRecoveryTest, AFullOrReadOnlyFontsDiskAnswersErrorsAndLeavesAManageableState) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs over the user-fonts folder";
  struct Case {
    std::string name;
    bool readOnly;
  };
  for (const Case& c : std::vector<Case>{{"full", false}, {"read-only", true}}) {
    SCOPED_TRACE(c.name);
    std::string provider = "com.example." + std::string(c.readOnly ? "readonly" : "full");
    // Made anew for each case and unmounted at the end of the loop body, so the second case starts
    // without the first one's files. The provider names differ for the same reason.
    SmallDisk disk(root / "/var/user/Library/UserFonts");
    ASSERT_TRUE(disk.mounted()) << std::strerror(errno);
    Value first = request(installArgs(provider, {kTrueType, kTrueTypeBold}));
    ASSERT_EQ(first[size_t(0)].size(), 0u) << platform::encodeJson(first).bytes;
    ASSERT_EQ(first[size_t(1)].size(), 2u);
    std::string folder = providerFolder(provider);
    std::set<std::string> installed = registered(folder);
    ASSERT_EQ(installed.size(), 2u);

    ASSERT_TRUE(c.readOnly ? disk.setReadOnly(true) : disk.fill());
    // The first reply value lists the errors and the second the installed fonts. A single error is
    // expected for the one font asked for.
    Value install = request(installArgs(provider, {kOpenTypeCFF}));
    ASSERT_EQ(install[size_t(0)].size(), 1u) << platform::encodeJson(install).bytes;
    EXPECT_EQ(install[size_t(0)][size_t(0)]["code"].int64Value(), 3);
    // One of the two: the record must be rewritten, not removed.
    Value uninstall = request(uninstallURLArgs(provider, {kTrueType}));
    ASSERT_EQ(uninstall[size_t(0)].size(), 1u) << platform::encodeJson(uninstall).bytes;
    EXPECT_EQ(uninstall[size_t(0)][size_t(0)]["domain"].stringValue(), "FontProviderErrorDomain");
    // The underlying error is the write's own.
    const Value& underlying = uninstall[size_t(0)][size_t(0)]["userInfo"]["QNUnderlyingError"];
    // The cause must come through unchanged: ENOSPC from the full disk, EROFS from the read-only
    // one. A general error would hide why the record could not be written.
    EXPECT_EQ(underlying["code"].int64Value(), c.readOnly ? EROFS : ENOSPC) << platform::encodeJson(uninstall).bytes;
    // Nothing changed: both fonts are still installed and recorded.
    EXPECT_EQ(registered(folder), installed);
    EXPECT_EQ(recorded(folder), installed);

    // The comma expression gives the assertion a value, because unfill() returns nothing.
    ASSERT_TRUE(c.readOnly ? disk.setReadOnly(false) : (disk.unfill(), true));
    Value removed = request(uninstallURLArgs(provider, {kTrueType}));
    EXPECT_EQ(removed[size_t(0)].size(), 0u) << platform::encodeJson(removed).bytes;
    EXPECT_EQ(registered(folder).size(), 1u);
    Value again = request(installArgs(provider, {kTrueType, kOpenTypeCFF}));
    EXPECT_EQ(again[size_t(0)].size(), 0u) << platform::encodeJson(again).bytes;
    // One font was left after the removal, and two are installed on top of it.
    EXPECT_EQ(registered(folder).size(), 3u);
    EXPECT_EQ(registered(folder), recorded(folder));
    Value all = request({(root / "/usr/bin/fontclient-manager").string(),
                         "unregisterAndRemoveFontFilesForIdentifier:completionHandler:", "\"" + provider + "\""});
    EXPECT_TRUE(all[size_t(0)].isNull()) << platform::encodeJson(all).bytes;
  }
}

TEST_F(GlyphdRecoveryTest, AProviderWhoseFontsCannotBeUnregisteredStaysKnown) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the font cache's folder read-only";
  const std::string provider = "com.example.stuck";
  Value installed = request(installArgs(provider, {kTrueType, kTrueTypeBold}));
  // The first reply value is the list of errors, so size 0 means that both fonts went in.
  ASSERT_EQ(installed[size_t(0)].size(), 0u) << platform::encodeJson(installed).bytes;
  std::string folder = providerFolder(provider);
  ASSERT_EQ(registered(folder).size(), 2u);
  // The registrations cannot be changed while the table's folder is read-only.
  fs::path tables = root / "/var/user/Library/Fonts";
  // Bound over itself and then remounted read-only. glyphkeeper sees the same mount and fails to
  // write the table, root or not.
  ASSERT_EQ(::mount(tables.c_str(), tables.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  ASSERT_EQ(::mount(nullptr, tables.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  std::vector<std::string> argv = {(root / "/usr/bin/fontclient-manager").string(),
                                   "unregisterAndRemoveFontFilesForIdentifier:completionHandler:", "\"" + provider + "\""};
  Value failed = request(argv);
  ::umount2(tables.c_str(), MNT_DETACH);
  EXPECT_FALSE(failed[size_t(0)].isNull()) << platform::encodeJson(failed).bytes;
  // The failed request changed nothing: both fonts are registered and the provider is still
  // listed. Had it been forgotten, nobody could ask for the rest of the removal by its name.
  EXPECT_EQ(registered(folder).size(), 2u);
  Value known = manager("knownFontProviders:", {});
  EXPECT_EQ(known[size_t(0)], Value(Array{Value(provider)}));
  // Once the table can be written, the same request finishes the removal.
  Value removed = request(argv);
  EXPECT_TRUE(removed[size_t(0)].isNull()) << platform::encodeJson(removed).bytes;
  EXPECT_TRUE(registered(folder).empty());
  // With its last font gone the provider is no longer known, which is the end state the first
  // attempt did not reach.
  EXPECT_EQ(manager("knownFontProviders:", {})[size_t(0)].size(), 0u);
}

TEST_F(GlyphdRecoveryTest, AKeeperKilledDuringInstallOrUninstallLeavesNothingUnmanageable) {
  setPref("deleteDelay", Value(1.0));
  const std::string provider = "com.example.killed";
  std::vector<std::string> fonts = dejaVuFonts();
  // Enough files for an install to take a while, so that the kill has a good chance of landing in
  // the middle of it.
  ASSERT_GE(fonts.size(), 10u);
  std::string folder = providerFolder(provider);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Killed while it copies the files.
    size_t copied = keeperLogCount("installed font file");
    {
      Program client(installArgs(provider, fonts));
      // The first new log line shows that copying has begun. The client's own result does not
      // matter, as its service is killed under it; wait() just collects it.
      EXPECT_TRUE(waitFor([&] { return keeperLogCount("installed font file") > copied; }));
      fKeeper->killNow();
      client.wait();
    }
    startKeeper();
    // startKeeper() returns after the repair, so table and record can be compared at once.
    expectConsistent(folder);

    // Killed once the uninstall has begun to change the record.
    Value installed = request(installArgs(provider, fonts));
    std::set<std::string> targets = registered(folder);
    // This install meets whatever the interrupted one left behind. The count has to equal the
    // number of fonts, neither fewer nor with doubles.
    ASSERT_EQ(targets.size(), fonts.size()) << platform::encodeJson(installed).bytes;
    fs::path recordFile = fs::path(folder).parent_path().parent_path() / (fs::path(folder).filename().string() + ".plist");
    // The record's bytes before the uninstall. The first difference means that the uninstall has
    // started to change it, and that is when the kill comes.
    std::string before = readBytes(recordFile);
    {
      Program client(uninstallArgs(provider, std::vector<std::string>(targets.begin(), targets.end())));
      EXPECT_TRUE(waitFor([&] { return readBytes(recordFile) != before; }));
      fKeeper->killNow();
      client.wait();
    }
    startKeeper();
    expectConsistent(folder);

    // Whatever is left can be removed, and everything installed again.
    std::set<std::string> left = registered(folder);
    // Depending on when the kill landed, all, some or none of the fonts are still registered, and
    // each outcome is accepted as long as the state is consistent.
    if (!left.empty()) {
      Value removed = request(uninstallArgs(provider, std::vector<std::string>(left.begin(), left.end())));
      EXPECT_EQ(removed[size_t(0)].size(), 0u) << platform::encodeJson(removed).bytes;
    }
    // The files themselves are deleted by glyphd after the delay of 1 s, so the folder empties
    // later than the reply.
    EXPECT_TRUE(waitFor([&] { return filesIn(folder).empty(); })) << filesIn(folder).size();
    folder = providerFolder(provider);  // a new folder once the provider was forgotten
    Value again = request(installArgs(provider, fonts));
    EXPECT_EQ(again[size_t(0)].size(), 0u) << platform::encodeJson(again).bytes;
    std::set<std::string> now = registered(folder);
    EXPECT_EQ(now.size(), fonts.size());
    Value removed = request(uninstallArgs(provider, std::vector<std::string>(now.begin(), now.end())));
    EXPECT_EQ(removed[size_t(0)].size(), 0u) << platform::encodeJson(removed).bytes;
    EXPECT_TRUE(waitFor([&] { return filesIn(folder).empty(); })) << filesIn(folder).size();
    folder = providerFolder(provider);  // forgotten with its last font
  }
}

TEST_F(GlyphdRecoveryTest, DeletionsSurviveGlyphdKilledAfterAnUninstallOrDownDuringOne) {
  setPref("deleteDelay", Value(1.0));
  const std::string provider = "com.example.deleted";
  std::vector<std::string> fonts = dejaVuFonts();
  // In the first round glyphd is killed after the uninstall was answered; in the second it is
  // stopped before the uninstall and cannot be told of the files at all.
  for (bool down : {false, true}) {
    SCOPED_TRACE(down ? "down" : "killed");
    Value installed = request(installArgs(provider, fonts));
    std::string folder = providerFolder(provider);
    std::set<std::string> targets = registered(folder);
    ASSERT_EQ(targets.size(), fonts.size()) << platform::encodeJson(installed).bytes;
    if (down) fDaemon.reset();
    Value removed = request(uninstallArgs(provider, std::vector<std::string>(targets.begin(), targets.end())));
    // No errors in either round: removing fonts does not depend on glyphd being there.
    EXPECT_EQ(removed[size_t(0)].size(), 0u) << platform::encodeJson(removed).bytes;
    if (!down) fDaemon->killNow();
    startGlyphd();
    // Every file has to go after the restart, whether its path was in glyphd's own record or still
    // held by glyphkeeper.
    EXPECT_TRUE(waitFor([&] {
      for (const auto& p : targets)
        if (fs::exists(p)) return false;
      return true;
    })) << readBytes(log());
  }
}

// A bind mount, read-only, of a file or folder over itself; undone when the
// object goes.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(fs::path at) : fAt(std::move(at)) {
    // Works for a single file as well. A file that is a mount point cannot be replaced by renaming
    // another over it either, so writers that go through a temporary file are stopped too.
    fMounted = ::mount(fAt.c_str(), fAt.c_str(), nullptr, MS_BIND, nullptr) == 0;
    // If the remount fails, the bind is taken back and mounted() answers false, so a test does not
    // run against a mount that can still be written.
    if (fMounted && ::mount(nullptr, fAt.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) undo();
  }
  ~ReadOnlyMount() { undo(); }
  bool mounted() const { return fMounted; }
  // May be called more than once: after the first call fMounted is false and the destructor finds
  // nothing left to do.
  void undo() {
    if (fMounted) ::umount2(fAt.c_str(), MNT_DETACH);
    fMounted = false;
  }

 private:
  fs::path fAt;
  bool fMounted = false;
};

TEST_F(GlyphdRecoveryTest, TheRepairKeepsWhatItCannotReadAndRebuildsAMissingTable) {
  struct Case {
    std::string name;
    bool removeTable;
    bool garbleRecord;
  };
  // Table and record each describe the installed fonts, so one can be rebuilt from the other. The
  // third case damages both for one provider, while the other's record stays readable.
  const std::vector<Case> cases = {{"table removed", true, false}, {"record garbled", false, true}, {"both", true, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kept = "com.example.kept" + std::to_string(n), garbled = "com.example.garbled" + std::to_string(n);
    ++n;
    ASSERT_EQ(request(installArgs(kept, {kTrueType, kTrueTypeBold}))[size_t(0)].size(), 0u);
    ASSERT_EQ(request(installArgs(garbled, {kOpenTypeCFF}))[size_t(0)].size(), 0u);
    const std::string keptFolder = providerFolder(kept), garbledFolder = providerFolder(garbled);
    const std::set<std::string> keptFiles = registered(keptFolder), garbledFiles = registered(garbledFolder);
    ASSERT_EQ(keptFiles.size(), 2u);
    ASSERT_EQ(garbledFiles.size(), 1u);

    // glyphkeeper is down while its files are changed, so the damage is first met by the repair at
    // start.
    fKeeper.reset();
    // Earlier cases may have left such lines in the same log, so the check further down expects
    // one more than this count.
    const size_t setAsideLines = keeperLogCount("; kept as ");
    if (c.removeTable) fs::remove(platform::fonts::VJFontCopyUserFontsCacheInfoFileURL());
    if (c.garbleRecord) writeFile(recordFileOf(garbledFolder), "garbage, not a record");
    startKeeper();  // answered once the repair is done, its deliveries included

    // Nothing was handed over for deletion, and every file is there.
    for (const auto& f : keptFiles) EXPECT_EQ(scheduled().count(f), 0u) << f;
    for (const auto& f : garbledFiles) EXPECT_EQ(scheduled().count(f), 0u) << f;
    // The same for glyphkeeper's own list: a font whose record cannot be read must not be taken
    // for a leftover and queued for deletion.
    EXPECT_TRUE(keeperPending().empty());
    for (const auto& f : keptFiles) EXPECT_TRUE(fs::exists(f)) << f;
    for (const auto& f : garbledFiles) EXPECT_TRUE(fs::exists(f)) << f;
    // The readable record's fonts are registered (again) and still recorded.
    EXPECT_EQ(registered(keptFolder), keptFiles);
    EXPECT_EQ(recorded(keptFolder), keptFiles);
    Value known = manager("knownFontProviders:", {})[size_t(0)];
    std::set<std::string> providers;
    for (const auto& p : known.arrayValue()) providers.insert(p.stringValue());
    // Both providers stay known, also the one whose record is unreadable; otherwise its files
    // could no longer be managed through it.
    EXPECT_EQ(providers.count(kept), 1u);
    EXPECT_EQ(providers.count(garbled), 1u);
    if (c.garbleRecord) {
      // Kept aside as it was; with the table readable, a new record names
      // what is registered.
      EXPECT_EQ(readBytes(recordFileOf(garbledFolder).string() + ".unreadable"), "garbage, not a record");
      EXPECT_EQ(keeperLogCount("; kept as "), setAsideLines + 1) << readBytes(keeperLog());
      // With the table removed as well, nothing readable says which of the garbled provider's
      // fonts were registered. That case is checked just for the files, the copy kept aside and
      // the provider's name.
      if (!c.removeTable) {
        EXPECT_EQ(registered(garbledFolder), garbledFiles);
        EXPECT_EQ(recorded(garbledFolder), garbledFiles);
      }
    } else {
      EXPECT_EQ(registered(garbledFolder), garbledFiles);
      EXPECT_EQ(recorded(garbledFolder), garbledFiles);
    }
    // Returns to an empty state for the next case, again with glyphkeeper stopped while its files
    // are taken away.
    fKeeper.reset();
    fs::remove_all(root / "/var/user/Library/UserFonts");
    fs::remove(platform::fonts::VJFontCopyUserFontsCacheInfoFileURL());
    fs::remove(keeperPrefsFile());
    startKeeper();
  }
}

TEST_F(GlyphdRecoveryTest, AStoppedGlyphdHoldsNoReplyUpAndGetsItsDeletionsLater) {
  setPref("deleteDelay", Value(1.0));
  const std::string provider = "com.example.hung";
  ASSERT_EQ(request(installArgs(provider, {kTrueType, kTrueTypeBold}))[size_t(0)].size(), 0u);
  std::string folder = providerFolder(provider);
  std::set<std::string> files = registered(folder);
  ASSERT_EQ(files.size(), 2u);
  const std::string target = *files.begin();

  // A stopped process keeps its socket, so connecting to it still works and answers simply do not
  // come. That is harder on a caller than a daemon that is gone.
  fDaemon->signal(SIGSTOP);
  // Continues glyphd even when an assertion leaves the test early. A stopped process does not act
  // on SIGTERM, so the fixture would wait for it without end. Continuing it a second time does no
  // harm.
  struct Resume {
    Program* daemon;
    ~Resume() { daemon->signal(SIGCONT); }
  } resume{fDaemon.get()};
  // Each answered while glyphd does not answer at all (bounded only so that
  // a hang fails the test instead of the run).
  std::vector<std::vector<std::string>> requests = {
      uninstallArgs(provider, {target}),
      {(root / "/usr/bin/fontclient-manager").string(), "registeredFontsForIdentifier:enabled:completionHandler:",
       "\"" + provider + "\"", "true"},
      {(root / "/usr/bin/fontclient-manager").string(), "knownFontProviders:"}};
  for (const auto& argv : requests) {
    SCOPED_TRACE(argv[1]);
    Program p(argv);
    // Polled with a limit instead of calling wait(), which would block for as long as the client
    // does.
    const bool answered = waitFor([&] { return !p.running(); });
    EXPECT_TRUE(answered) << "no answer";
    if (!answered) {
      p.killNow();
      continue;
    }
    p.wait();  // its output read to the end
    EXPECT_NE(p.output().find('['), std::string::npos) << p.output();
  }
  // The uninstall took effect in the table although the file could not be handed over yet.
  EXPECT_EQ(registered(folder).count(target), 0u);
  // Unconfirmed, so still pending, and the file is still there.
  EXPECT_EQ(keeperPending().count(target), 1u);
  EXPECT_TRUE(fs::exists(target));

  fDaemon->signal(SIGCONT);
  // The next operation hands it over; glyphd deletes it.
  manager("registeredFontsForIdentifier:enabled:completionHandler:", {"\"" + provider + "\"", "true"});
  EXPECT_TRUE(waitFor([&] { return keeperPending().empty() && !fs::exists(target); })) << readBytes(keeperLog());
  // Just the font that was uninstalled loses its file; the provider's other one stays.
  EXPECT_TRUE(fs::exists(*std::next(files.begin())));
}

TEST_F(GlyphdRecoveryTest, AFontThatStaysRegisteredKeepsItsFileWhenNothingCanBeStored) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for read-only bind mounts";
  setPref("deleteDelay", Value(1.0));
  const std::string provider = "com.example.immutable";
  ASSERT_EQ(request(installArgs(provider, {kTrueType}))[size_t(0)].size(), 0u);
  std::string folder = providerFolder(provider);
  std::set<std::string> files = registered(folder);
  ASSERT_EQ(files.size(), 1u);
  {
    // glyphkeeper's preferences cannot be replaced, the table not changed.
    ReadOnlyMount prefsFile(keeperPrefsFile());
    ReadOnlyMount tables(root / "/var/user/Library/Fonts");
    ASSERT_TRUE(prefsFile.mounted() && tables.mounted()) << std::strerror(errno);
    // With neither the table nor the pending list writable, the uninstall has to fail as a whole
    // and report one error.
    Value reply = request(uninstallArgs(provider, {*files.begin()}));
    ASSERT_EQ(reply[size_t(0)].size(), 1u) << platform::encodeJson(reply).bytes;
    // A deletion handed to glyphd now would be carried out by this pass.
    awaitADeletionPass();
  }
  // The deletion pass has run and the file is still there, so no deletion was handed to glyphd for
  // a font that stayed registered. Deleting it would have left a registration without a file.
  EXPECT_TRUE(fs::exists(*files.begin()));
  EXPECT_EQ(registered(folder), files);
  EXPECT_EQ(recorded(folder), files);
}

TEST_F(GlyphdRecoveryTest, AnUninstallWhosePendingDeletionCannotBeStoredLeaksNoFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a read-only bind mount";
  setPref("deleteDelay", Value(1.0));
  // With glyphd up the path can be handed over directly. In the second round glyphd is down as
  // well, so at the time of the request there is nowhere to store the path.
  for (bool glyphdDown : {false, true}) {
    SCOPED_TRACE(glyphdDown ? "glyphd down, both restarted" : "glyphd up");
    const std::string provider = std::string("com.example.leak") + (glyphdDown ? "down" : "up");
    Value installed = request(installArgs(provider, {kTrueType, kTrueTypeBold}));
    ASSERT_EQ(installed[size_t(0)].size(), 0u) << platform::encodeJson(installed).bytes;
    std::string folder = providerFolder(provider);
    std::set<std::string> files = registered(folder);
    ASSERT_EQ(files.size(), 2u);
    const std::string target = *files.begin();
    {
      // Just the preferences are read-only here; the table can still be changed, so the uninstall
      // itself succeeds.
      ReadOnlyMount prefsFile(keeperPrefsFile());
      ASSERT_TRUE(prefsFile.mounted()) << std::strerror(errno);
      if (glyphdDown) fDaemon.reset();
      Value reply = request(uninstallArgs(provider, {target}));
      EXPECT_EQ(reply[size_t(0)].size(), 0u) << platform::encodeJson(reply).bytes;
      EXPECT_EQ(registered(folder).count(target), 0u);
      if (glyphdDown) fKeeper.reset();  // what it kept in memory is gone with it
    }
    if (glyphdDown) {
      startGlyphd();
      startKeeper();
    }
    // In the second round neither service remembers the file after the restart. It has to be found
    // from the disk, as a file that no record names.
    EXPECT_TRUE(waitFor([&] { return !fs::exists(target); })) << readBytes(keeperLog());
    EXPECT_TRUE(fs::exists(*std::next(files.begin())));
    EXPECT_EQ(registered(folder), recorded(folder));
    // Removes the provider's remaining font, so the next round starts without it.
    Value all = request({(root / "/usr/bin/fontclient-manager").string(),
                         "unregisterAndRemoveFontFilesForIdentifier:completionHandler:", "\"" + provider + "\""});
    EXPECT_TRUE(all[size_t(0)].isNull()) << platform::encodeJson(all).bytes;
  }
}

TEST_F(GlyphdRecoveryTest, SourcesAreReadWithTheClientsRightsAndNotThroughALink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  fs::path secret = root / "/home/owner/fonts";
  fs::path shared = root / "/srv/fonts";
  fs::create_directories(secret);
  fs::create_directories(shared);
  // Closed at both levels: the folder by this mode and the file by 0600. The copy in the shared
  // folder can be read by anyone.
  fs::permissions(secret, fs::perms(0700));
  fs::copy_file(kTrueType, secret / "Secret.ttf");
  fs::permissions(secret / "Secret.ttf", fs::perms(0600));
  fs::copy_file(kTrueTypeBold, shared / "Shared.ttf");
  fs::permissions(shared / "Shared.ttf", fs::perms(0644));
  // The link and its target lie in the same readable folder, so a refusal comes from its being a
  // link and not from missing rights.
  fs::create_symlink(shared / "Shared.ttf", shared / "Link.ttf");
  struct Case {
    std::string source;
    std::optional<uid_t> uid;
    bool installs;
  };
  // The same secret file is refused to the app user and accepted from root, although glyphkeeper
  // can read it in both cases: the client's rights decide. The link is refused to both users.
  std::vector<Case> cases = {
      {(secret / "Secret.ttf").string(), kAppUser, false},
      {(shared / "Link.ttf").string(), kAppUser, false},
      {(shared / "Link.ttf").string(), std::nullopt, false},
      {(shared / "Shared.ttf").string(), kAppUser, true},
      {(secret / "Secret.ttf").string(), std::nullopt, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + (c.uid ? " as another user" : " as root"));
    std::string provider = "com.example.source" + std::to_string(n++);
    Value reply = request(installArgs(provider, {c.source}), c.uid);
    // request() returns null when the client itself failed, which must not pass for a refused
    // font.
    ASSERT_TRUE(reply.isArray()) << "the client failed";
    std::string folder = providerFolder(provider);
    if (c.installs) {
      EXPECT_EQ(reply[size_t(0)].size(), 0u) << platform::encodeJson(reply).bytes;
      EXPECT_EQ(registered(folder).size(), 1u);
    } else {
      ASSERT_EQ(reply[size_t(0)].size(), 1u) << platform::encodeJson(reply).bytes;
      EXPECT_EQ(reply[size_t(0)][size_t(0)]["code"].int64Value(), 3);
      EXPECT_TRUE(registered(folder).empty());
      // A refused source leaves nothing in the provider's folder, not even an unfinished copy.
      EXPECT_TRUE(filesIn(folder).empty());
    }
  }
}

}  // namespace
}  // namespace glyphd::testing
