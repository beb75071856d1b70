// End to end: lessonsnapd runs in a temporary system root and copies of
// lessonsnap-client, each with its own entitlements in the identity
// registry, call it over the IPC layer.
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <tuple>
#include <thread>

#include "platform/core/ValueCodec.h"
#include "platform/ipc/Error.h"
#include "platform/ipc/testing/AdversarialClient.h"
#include "platform/ipc/testing/ServiceProcess.h"
#include "platform/prefs/Domains.h"
#include "services/lessonsnapd/Platform/HomeDeck.h"
#include "services/lessonsnapd/Platform/Lessonry/LRKInterfaces.h"
#include "services/lessonsnapd/Platform/NotifyCenter.h"
#include "services/lessonsnapd/tests/HttpServer.h"
#include "services/lessonsnapd/tests/TestSupport.h"

namespace lessonsnapd {
namespace {

namespace fs = std::filesystem;
using platform::Array;
using platform::Dictionary;
using platform::Value;
using test::TemporaryRoot;

constexpr const char* kShot = "com.orvane.Lessonry.lessonsnapd-access";
constexpr const char* kApp = "com.orvane.Lessonry.ApplicationInfoService-access";
constexpr const char* kDate = "com.orvane.Lessonry.InternetDateService-access";

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fBin = std::getenv("LUMARO_BIN_DIR") ? std::getenv("LUMARO_BIN_DIR") : ".";
    fRoot.writeDisplay(1170, 2532, 3);
    struct Client {
      const char* name;
      Dictionary entitlements;
    };
    std::vector<Client> clients = {
        {"shot", {{kShot, true}}},
        {"date", {{kDate, true}}},
        {"appdate", {{kApp, true}, {kDate, true}}},
        {"string", {{kShot, "true"}}},
        {"number", {{kShot, 1}, {kDate, 1}}},
        {"unlisted", {}},
    };
    Array identities;
    fs::create_directories(fRoot / "/usr/bin");
    for (const auto& client : clients) {
      std::string path = std::string("/usr/bin/lessonsnap-client-") + client.name;
      fs::copy_file(fBin / "lessonsnap-client", fRoot / path);
      if (std::string(client.name) != "unlisted")
        identities.push_back(Value(Dictionary{{"executable", path}, {"entitlements", Value(client.entitlements)}}));
    }
    // The service runs from the root, where the registry gives it its own
    // entitlements (the render server admits it for global capture).
    fs::create_directories(fRoot / "/usr/libexec");
    fs::copy_file(fBin / "lessonsnapd", fRoot / "/usr/libexec/lessonsnapd");
    identities.push_back(Value(Dictionary{
        {"executable", "/usr/libexec/lessonsnapd"},
        {"signingIdentifier", "com.orvane.Lessonry.lessonsnapd"},
        {"sandboxed", true},
        {"entitlements",
         Dictionary{{"application-identifier", "com.orvane.Lessonry.lessonsnapd"},
                    {"com.orvane.PrismalCore.global-capture", true},
                    {"com.orvane.private.container-manager.lookup", true},
                    {"com.orvane.security.temporary-exception.files.home-relative-path.read-only",
                     Array{"/Library/WebClips/"}},
                    {"com.orvane.security.exception.mach-lookup.global-name",
                     Array{"com.orvane.rearloom.hid.services", "com.orvane.badgeworks"}},
                    {"cagewell-profiles", Array{"lessonsnapd"}}}}}));
    test::writeJson(fRoot / "/etc/lumaro/identities/clients.json", Value(Dictionary{{"identities", Value(identities)}}));
    fs::path app = fRoot / "/var/containers/Bundle/Application/N-1/Notes.app";
    test::writeJson(app / "Info.plist", Value(Dictionary{{"ZBBundleIdentifier", "com.orvane.notes"},
                                                         {"ZBBundleDisplayName", "Notes"},
                                                         {"ZBBundleShortVersionString", "4.2"},
                                                         {"ZBBundleIconFile", "AppIcon.png"}}));
    test::writeBytes(app / "AppIcon.png", test::solidPng(40, 40, 0, 200, 0));
    test::writeJson(platform::prefs::domainFile("com.orvane.Lessonry"),
                    Value(Dictionary{{"InternetDateURL", fDates.url()}}));

    const std::vector<std::string> env{"LUMARO_LOG_FILE=" + (fRoot / "/service.log").string(),
                                       "no_proxy=127.0.0.1,localhost", "NO_PROXY=127.0.0.1,localhost"};
    for (auto [program, service, pid] :
         {std::tuple{(fBin / "prismal-renderserver").string(), "com.orvane.PrismalCore.renderserver", &fRenderServer},
          std::tuple{(fRoot / "/usr/libexec/lessonsnapd").string(), "com.orvane.Lessonry.lessonsnapd", &fService}}) {
      *pid = platform::ipc::testing::spawnService(program, env);
      ASSERT_GT(*pid, 0) << program;
      ASSERT_TRUE(platform::ipc::testing::waitForService(service)) << service;
    }
  }

  void TearDown() override {
    for (pid_t pid : {fService, fRenderServer}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }

  struct Run {
    Value reply;       // the one JSON line
    int status = -1;   // exit status
    std::string errors;  // standard error
  };
  // Runs a client copy.
  Run runClient(const std::string& client, const std::string& arguments) {
    const fs::path errors = fRoot / "/client.err";
    std::string command = "LUMARO_LOG_STDERR=0 " + (fRoot / ("/usr/bin/lessonsnap-client-" + client)).string() + " " +
                          arguments + " 2>" + errors.string();
    Run result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto bytes = test::readBytes(errors);
    result.errors.assign(bytes.begin(), bytes.end());
    auto decoded = platform::decodeJson(output);
    EXPECT_TRUE(decoded.ok()) << output;
    result.reply = decoded.value;
    return result;
  }
  Value run(const std::string& client, const std::string& arguments) { return runClient(client, arguments).reply; }

  // Repeats a screenshot request until its error code is `code` (0: data).
  bool screenshotUntil(int64_t code) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      Value reply = run("shot", "screenshot 100 100");
      if (code == 0 ? reply["data"].int64Value() > 0 : reply["error"]["code"].int64Value() == code) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string serviceLog() { return std::string(reinterpret_cast<const char*>(test::readBytes(fRoot / "/service.log").data()),
                                                test::readBytes(fRoot / "/service.log").size()); }

  TemporaryRoot fRoot;
  test::HttpServer fDates;
  fs::path fBin;
  pid_t fService = -1;
  pid_t fRenderServer = -1;
};

TEST_F(ServiceTest, EntitledClientsGetScreenshotsOneAfterTheOther) {
  // Two clients at once; the main queue serves them in turn.
  std::string outA = (fRoot / "/a.jpg").string(), outB = (fRoot / "/b.jpg").string();
  Value replyB;
  std::thread other([&] { replyB = run("shot", "screenshot 500 500 " + outB); });
  Value replyA = run("shot", "screenshot 500 500 " + outA);
  other.join();
  for (const auto& [reply, path] : {std::pair{replyA, outA}, std::pair{replyB, outB}}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(reply["error"].isNull());
    auto picture = test::decodeJpeg(test::readBytes(path));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 231u);
    EXPECT_EQ(picture->height, 500u);
    EXPECT_EQ(test::quadrants(*picture), "RGBW");
  }
}

TEST_F(ServiceTest, EachClientSeesOnlyTheMethodsOfItsRoles) {
  struct Case {
    const char* client;
    const char* arguments;
    bool served;
  };
  std::vector<Case> cases = {
      {"date", "date", true},
      {"date", "screenshot 500 500", false},
      {"date", "app com.orvane.notes", false},
      {"appdate", "app com.orvane.notes --icon", true},
      {"appdate", "date", true},
      {"appdate", "screenshot 500 500", false},
      {"shot", "date", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.client) + ": " + c.arguments);
    Value reply = run(c.client, c.arguments);
    if (!c.served) {
      EXPECT_EQ(reply["ipcError"]["code"].int64Value(), platform::ipc::kErrorCallRefused);
      continue;
    }
    EXPECT_TRUE(reply.find("ipcError") == nullptr);
    EXPECT_TRUE(reply["error"].isNull());
  }
  // The date is the Date header of the HTTP answer, in seconds since 2001.
  Value date = run("date", "date");
  EXPECT_DOUBLE_EQ(date["date"].doubleValue(), 784111777.0 - 978307200.0);
  EXPECT_GE(fDates.requests(), 3);

  fs::create_directories(fRoot / "/icons");
  Value app = run("appdate", "app com.orvane.notes --icon --badge --out " + (fRoot / "/icons").string());
  EXPECT_EQ(app["application"]["name"].stringValue(), "Notes");
  EXPECT_EQ(app["application"]["shortVersionString"].stringValue(), "4.2");
  auto icon = test::decodePng(test::readBytes(fRoot / "/icons/icon.png"));
  auto badge = test::decodePng(test::readBytes(fRoot / "/icons/badge.png"));
  ASSERT_TRUE(icon && badge);
  EXPECT_EQ(icon->width, 180u);
  EXPECT_EQ(badge->width, 87u);
  EXPECT_EQ(icon->at(90, 90)[1], 200);
}

TEST_F(ServiceTest, ClientsWithoutATrueBooleanEntitlementAreDenied) {
  for (const char* client : {"string", "number", "unlisted"}) {
    SCOPED_TRACE(client);
    Value reply = run(client, "screenshot 500 500");
    EXPECT_TRUE(reply.find("ipcError") != nullptr);
    EXPECT_TRUE(reply.find("data") == nullptr);
  }
  // Each line names the client's process and lists the entitlements sorted.
  std::string log = serviceLog();
  const std::string prefix = "Denying connection from (";
  const std::string suffix =
      ") as it lacks a valid entitlement (com.orvane.Lessonry.ApplicationInfoService-access or "
      "com.orvane.Lessonry.InternetDateService-access or com.orvane.Lessonry.lessonsnapd-access).";
  // A refused client whose connection closed before its call was sent
  // connects again and is refused again: count clients, not refusals.
  std::set<std::string> denied;
  for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
    size_t digits = at + prefix.size(), end = log.find_first_not_of("0123456789", digits);
    EXPECT_GT(end, digits);
    EXPECT_EQ(log.compare(end, suffix.size(), suffix), 0) << log.substr(at, 200);
    denied.insert(log.substr(digits, end - digits));
  }
  EXPECT_EQ(denied.size(), 3u) << log;
}

TEST_F(ServiceTest, TheClientReportsEveryFailure) {
  // A service error fails the call.
  Run missing = runClient("appdate", "app com.orvane.nosuch");
  EXPECT_FALSE(missing.reply["error"].isNull());
  EXPECT_EQ(missing.status, 1);
  // A box that is no size is answered with an error.
  for (const char* size : {"nan 100", "100 inf", "-5 100"}) {
    SCOPED_TRACE(size);
    Run shot = runClient("shot", std::string("screenshot ") + size);
    EXPECT_EQ(shot.reply["error"]["code"].int64Value(), 120);
    EXPECT_EQ(shot.status, 1);
  }
  // A box of no size: the service renders nothing and says no error; the
  // client fails and says that no picture came, and writes no file.
  for (const char* size : {"0 0", "0 100"}) {
    SCOPED_TRACE(size);
    const fs::path picture = fRoot / "/empty.jpg";
    Run shot = runClient("shot", std::string("screenshot ") + size + " " + picture.string());
    EXPECT_TRUE(shot.reply["data"].isNull());
    EXPECT_EQ(shot.status, 1);
    EXPECT_NE(shot.errors.find("lessonsnapd rendered no picture for a " + std::string(size).replace(1, 1, " x ") +
                               " box, so " + picture.string() + " was not written"),
              std::string::npos)
        << shot.errors;
    EXPECT_FALSE(fs::exists(picture));
  }
  // A file that cannot be written: the reason, status 1, nothing left.
  const fs::path nowhere = fRoot / "/no/such/folder/a.jpg";
  Run unwritten = runClient("shot", "screenshot 500 500 " + nowhere.string());
  EXPECT_EQ(unwritten.status, 1);
  EXPECT_NE(unwritten.errors.find(nowhere.string()), std::string::npos) << unwritten.errors;
  EXPECT_NE(unwritten.errors.find("No such file or directory"), std::string::npos) << unwritten.errors;
  EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(ServiceTest, FilesThatDoNotFitAreReportedAndRemoved) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const fs::path full = fRoot / "/full";
  fs::create_directories(full);
  if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    fs::path path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{full};
  {
    std::FILE* filler = std::fopen((full / "filler").c_str(), "w");
    ASSERT_NE(filler, nullptr);
    std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  Run app = runClient("appdate", "app com.orvane.notes --icon --badge --out " + full.string());
  EXPECT_EQ(app.status, 1);
  EXPECT_NE(app.errors.find("No space left on device"), std::string::npos) << app.errors;
  Run shot = runClient("shot", "screenshot 500 500 " + (full / "a.jpg").string());
  EXPECT_EQ(shot.status, 1);
  for (const char* name : {"icon.png", "badge.png", "a.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs::exists(full / name));
  }
}

TEST_F(ServiceTest, BlankedAndLockedScreensGiveTheirErrors) {
  ASSERT_TRUE(screenshotUntil(0));
  ASSERT_TRUE(NotifyCenter::post(kHasBlankedScreenNotifyKey, 1));
  EXPECT_TRUE(screenshotUntil(102));
  ASSERT_TRUE(NotifyCenter::post(kHasBlankedScreenNotifyKey, 0));
  ASSERT_TRUE(NotifyCenter::post(kLQSLockStateNotifyKey, 1));
  EXPECT_TRUE(screenshotUntil(107));
  ASSERT_TRUE(NotifyCenter::post(kLQSLockStateNotifyKey, 0));
  EXPECT_TRUE(screenshotUntil(0));
}

TEST_F(ServiceTest, SurvivesTheAdversarialClient) {
  // This test process, admitted by its uid to all three roles.
  test::writeJson(fRoot / "/etc/lumaro/identities/zz-adversary.json",
                  Value(Dictionary{{"identities", Array{Value(Dictionary{
                                                      {"uid", uint64_t(getuid())},
                                                      {"entitlements", Dictionary{{kShot, true}, {kApp, true}, {kDate, true}}}})}}}));
  platform::ipc::Interface interface = LRKProtocolUnioner::protocolByUnioningProtocols(
      {LRKLessonsnapdInterface(), LRKApplicationInfoServiceInterface(), LRKInternetDateFetching()});
  LRKConfigureInterfaceForLessonsnapd(interface);
  LRKConfigureInterfaceForApplicationInfoService(interface);
  LRKConfigureInterfaceForInternetDateFetching(interface);
  platform::ipc::testing::AdversarialClient::Options options;
  options.alive = [this] { return waitpid(fService, nullptr, WNOHANG) == 0; };
  options.methods[kFetchScreenshotMethod].arguments = {Value(Dictionary{{"width", 100.0}, {"height", 100.0}})};
  options.methods[kFetchApplicationMethod].arguments = {
      Value(Dictionary{{"bundleIdentifier", "com.orvane.notes"}, {"includeIcon", true}})};
  platform::ipc::testing::AdversarialClient adversary("com.orvane.Lessonry.lessonsnapd", options);
  auto report = adversary.attack(interface, kFetchApplicationMethod,
                                 {Value(Dictionary{{"bundleIdentifier", "com.orvane.notes"}})});
  EXPECT_TRUE(report.ok()) << report.summary();
}

}  // namespace
}  // namespace lessonsnapd
