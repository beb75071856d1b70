#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "fonts/glyphkeeper/tests/FontTestSupport.h"
#include "platform/core/ValueCodec.h"
#include "platform/fontframework/OZGlyphkeeper.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/testing/AdversarialClient.h"

namespace glyphkeeper::testing {
namespace {

using platform::Value;

fs::path binDir() {
  const char* dir = getenv("LUMARO_BIN_DIR");
  return dir ? fs::path(dir) : fs::path("build/bin");
}

// glyphkeeper running for real in a temporary root, with an identity
// registry that names three copies of the client tool.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "/usr/bin");
    for (const char* name : {"fontclient-manager", "fontclient-prefs", "fontclient-other"})
      fs::copy_file(binDir() / "fontclient", root / ("/usr/bin/" + std::string(name)));
    writeFile(root / "/etc/lumaro/identities/fonts.json", R"({"identities": [
      {"executable": "/usr/bin/fontclient-manager", "signingIdentifier": "com.orvane.glyphd",
       "entitlements": {"com.orvane.glyphcast.allow-manage-fonts": true}},
      {"executable": "/usr/bin/fontclient-prefs", "signingIdentifier": "com.orvane.Preferences"},
      {"executable": "/usr/bin/fontclient-other", "signingIdentifier": "com.example.other",
       "entitlements": {"com.orvane.glyphcast.allow-manage-fonts": "yes"}}]})");
    fs::permissions(root / "/etc/lumaro/identities/fonts.json", fs::perms(0644));
    fLog = root / "/glyphkeeper.log";
    beforeStart();
    fPid = fork();
    if (fPid == 0) {
      setenv("LUMARO_LOG_FILE", fLog.c_str(), 1);
      setenv("LUMARO_LOG_STDERR", "0", 1);
      std::string program = (binDir() / "glyphkeeper").string();
      execl(program.c_str(), "glyphkeeper", nullptr);
      _exit(127);
    }
    fs::path socketPath = platform::ipc::Listener::socketPath(platform::fonts::kGlyphkeeperServiceName);
    // Ready once a connection is taken (the socket file appears before listen()).
    bool ready = false;
    for (int i = 0; i < 3000 && !ready; ++i) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
      ready = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(fd);
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ready);
    // The probe came from this unregistered process: wait for its refusal.
    for (int i = 0; i < 3000 && readBytes(fLog).find("unauthorized") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  virtual void beforeStart() {}
  void TearDown() override {
    if (fPid > 0) {
      kill(fPid, SIGTERM);
      int status = 0;
      waitpid(fPid, &status, 0);
    }
  }
  // Runs a client copy; returns its output, or "exit N" when it failed.
  std::string client(const std::string& program, const std::string& method, const std::vector<std::string>& args = {}) {
    std::string command = "LUMARO_LOG_STDERR=0 " + shellQuote(program) + " " + shellQuote(method);
    for (const auto& a : args) command += " " + shellQuote(a);
    command += "; echo \"exit $?\"";
    return run(command);
  }
  std::string manager() { return (root / "/usr/bin/fontclient-manager").string(); }
  Value reply(const std::string& output) {
    auto decoded = platform::decodeJson(output.substr(0, output.find('\n')));
    return decoded.value;
  }

  TempRoot root;
  fs::path fLog;
  pid_t fPid = -1;
};

TEST_F(ServiceTest, AdmitsManagersAndPrivilegedAppsOnly) {
  struct Case {
    std::string program;
    bool admitted;
  };
  std::vector<Case> cases = {{manager(), true},
                             {(root / "/usr/bin/fontclient-prefs").string(), true},
                             {(root / "/usr/bin/fontclient-other").string(), false},
                             {(binDir() / "fontclient").string(), false}};
  auto refusals = [this] {
    std::string log = readBytes(fLog);
    size_t n = 0;
    for (size_t at = log.find("Glyphkeeper was called by unauthorized "); at != std::string::npos;
         at = log.find("Glyphkeeper was called by unauthorized ", at + 1))
      ++n;
    return n;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    size_t before = refusals();
    std::string out = client(c.program, "knownFontProviders:");
    EXPECT_NE(out.find(c.admitted ? "exit 0" : "exit 1"), std::string::npos) << out;
    // A refused client whose connection was closed before its call went out
    // connects once more for the call (and is refused again).
    size_t refused = refusals() - before;
    if (c.admitted)
      EXPECT_EQ(refused, 0u) << readBytes(fLog);
    else
      EXPECT_TRUE(refused == 1 || refused == 2) << refused << "\n" << readBytes(fLog);
  }
}

TEST_F(ServiceTest, InstallsQueriesAndRemovesOverTheService) {
  std::string font = platform::fonts::fileURLString(kTrueType);
  std::string infos = R"([{"QNZHFontFileURLAttribute": ")" + font + R"(", "parameterIndexes": [0]}])";
  Value installed = reply(client(manager(), "installFonts:forIdentifier:enabled:completionHandler:",
                                 {infos, "\"com.example.fontshop\"", "true"}));
  ASSERT_TRUE(installed.isArray()) << platform::describe(installed);
  EXPECT_EQ(installed[size_t(0)].size(), 0u);
  EXPECT_EQ(installed[size_t(1)].size(), 1u);

  Value names = reply(client(manager(), "registeredFontsForIdentifier:enabled:completionHandler:",
                             {"\"com.example.fontshop\"", "true"}));
  EXPECT_EQ(names[size_t(0)], Value(platform::Array{Value("DejaVuSans")}));
  Value again = reply(client(manager(), "installFonts:forIdentifier:enabled:completionHandler:",
                             {infos, "\"com.example.fontshop\"", "true"}));
  EXPECT_EQ(again[size_t(0)][size_t(0)]["code"].int64Value(), 4);
  EXPECT_EQ(again[size_t(0)][size_t(0)]["domain"].stringValue(), "FontProviderErrorDomain");

  Value removed = reply(client(manager(), "unregisterAndRemoveFontFilesForIdentifier:completionHandler:",
                               {"\"com.example.fontshop\""}));
  EXPECT_TRUE(removed[size_t(0)].isNull()) << platform::describe(removed);
  Value providers = reply(client(manager(), "knownFontProviders:"));
  EXPECT_EQ(providers[size_t(0)].size(), 0u);
  Value info = reply(client(manager(), "userFontsInfo:"));
  EXPECT_EQ(info[size_t(0)].size(), 0u);
}

// Another user holds a lock on the service's log file through a
// descriptor it opened while the file was readable to all.
class LockedLogServiceTest : public ServiceTest {
 protected:
  void beforeStart() override {
    if (::geteuid() != 0) return;
    writeFile(fLog, "");
    fs::permissions(fLog, fs::perms(0644));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    fHolder = ::fork();
    if (fHolder == 0) {
      const int fd = ::open(fLog.c_str(), O_RDONLY | O_CLOEXEC);
      const uid_t nobody = 65534;
      if (fd < 0 || ::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
          ::setresuid(nobody, nobody, nobody) != 0 || ::flock(fd, LOCK_EX) != 0)
        _exit(1);
      (void)!::write(ready[1], "x", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    fHolding = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  void TearDown() override {
    ServiceTest::TearDown();
    if (fHolder > 0) {
      ::kill(fHolder, SIGKILL);
      ::waitpid(fHolder, nullptr, 0);
    }
  }
  bool holderAlive() { return fHolder > 0 && ::waitpid(fHolder, nullptr, WNOHANG) == 0; }

  pid_t fHolder = -1;
  bool fHolding = false;
};

TEST_F(LockedLogServiceTest, AnotherUsersLockOnTheLogHoldsNoRequestUp) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hold the lock as another user";
  ASSERT_TRUE(fHolding);
  std::string font = platform::fonts::fileURLString(kTrueType);
  std::string infos = R"([{"QNZHFontFileURLAttribute": ")" + font + R"(", "parameterIndexes": [0]}])";
  // Bounded only so that a hang fails the test rather than the whole run.
  std::string out = run("LUMARO_LOG_STDERR=0 timeout 60 " + shellQuote(manager()) +
                        " installFonts:forIdentifier:enabled:completionHandler: " + shellQuote(infos) +
                        " '\"com.example.fontshop\"' true; echo \"exit $?\"");
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_EQ(reply(out)[size_t(1)].size(), 1u) << out;
  // Answered while the lock was still held, and logged all the same.
  EXPECT_TRUE(holderAlive());
  EXPECT_NE(readBytes(fLog).find("installed font file"), std::string::npos);
  // The file is no longer readable to others, whatever the umask made it.
  struct stat info {};
  ASSERT_EQ(::stat(fLog.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0007, 0u);
}

TEST_F(ServiceTest, SurvivesTheAdversarialClient) {
  // This test process, admitted by its uid as a font manager.
  writeFile(root / "/etc/lumaro/identities/zz-adversary.json",
            R"({"identities": [{"uid": )" + std::to_string(getuid()) +
                R"(, "signingIdentifier": "com.orvane.glyphd",
                "entitlements": {"com.orvane.glyphcast.allow-manage-fonts": true}}]})");
  fs::permissions(root / "/etc/lumaro/identities/zz-adversary.json", fs::perms(0644));
  platform::ipc::testing::AdversarialClient::Options options;
  options.alive = [this] { return waitpid(fPid, nullptr, WNOHANG) == 0; };
  platform::ipc::testing::AdversarialClient adversary(platform::fonts::kGlyphkeeperServiceName, options);
  auto report = adversary.attack(platform::fonts::OZGlyphkeeper::zyphlinkInterface(), "knownFontProviders:", {});
  EXPECT_TRUE(report.ok()) << report.summary();
}

}  // namespace
}  // namespace glyphkeeper::testing
