// Provider subscriptions in one process: the daemon next to the font
// installation service (both on an injected calendar clock), with the
// shell's alert and workspace services played by the test.
#include <condition_variable>
#include <mutex>

#include "fonts/glyphd/GlyphcastDaemon.h"
#include "fonts/glyphd/Platform/BackgroundActivity.h"
#include "fonts/glyphd/Platform/HomeScreen.h"
#include "fonts/glyphd/tests/GlyphdTestSupport.h"
#include "fonts/glyphd/tests/ShellService.h"
#include "fonts/glyphkeeper/GlyphkeeperServiceDelegate.h"
#include "platform/clock/Clock.h"
#include "platform/core/PropertyList.h"
#include "platform/core/ValueCodec.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/OZGlyphkeeper.h"
#include "platform/fontframework/VJFont.h"
#include "platform/ipc/Listener.h"
#include "platform/log/Log.h"

namespace glyphd::testing {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using platform::fonts::OZGlyphkeeper;

constexpr const char* kProvider = "com.example.fontshop";
constexpr double kDay = 86400;

// The system clocks, with calendar time moved by an offset the test sets.
class OffsetCalendarClock final : public platform::clock::Source {
 public:
  OffsetCalendarClock() : fPrevious(platform::clock::setSource(this)) {}
  ~OffsetCalendarClock() override { platform::clock::setSource(fPrevious); }
  uint64_t continuousNs() override { return fSystem.continuousNs(); }
  uint64_t absoluteNs() override { return fSystem.absoluteNs(); }
  uint64_t absoluteTicks() override { return fSystem.absoluteTicks(); }
  platform::clock::Timebase timebase() override { return fSystem.timebase(); }
  double calendarSeconds() override { return fSystem.calendarSeconds() + fOffset.load(); }
  void setDaysAhead(double days) { fOffset.store(days * kDay); }

 private:
  platform::clock::SystemSource fSystem;
  std::atomic<double> fOffset{0};
  platform::clock::Source* fPrevious;
};

class SubscriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This process is the installation service and its privileged client at once.
    writeFile(root / "/etc/lumaro/identities/self.json",
              R"({"identities": [{"uid": )" + std::to_string(::geteuid()) +
                  R"(, "signingIdentifier": "com.orvane.Glyphcast.glyphkeeper",
                     "entitlements": {"com.orvane.glyphcast.allow-manage-fonts": true}}]})");
    fs::create_directories(root / "/var/user/lumaro/preferences");
    fs::create_directories(root / "/root/lumaro/preferences");
    keeperPrefs = std::make_unique<platform::prefs::Store>(glyphkeeper::kGlyphkeeperPreferencesDomain,
                                                           root / "/var/user/lumaro/preferences");
    delegate = std::make_unique<glyphkeeper::GlyphkeeperServiceDelegate>(*keeperPrefs);
    keeper = platform::ipc::Listener::forService(platform::fonts::kGlyphkeeperServiceName);
    ASSERT_TRUE(keeper);
    keeper->setTargetQueue(platform::dispatch::Queue::serial("test.glyphkeeper.listener"));
    keeper->setAcceptHandler([this](const std::shared_ptr<platform::ipc::Connection>& c) {
      std::lock_guard<std::mutex> lock(keeperMutex);
      keeperConnections.push_back(c);
      return delegate->shouldAcceptNewConnection(c);
    });
    keeper->resume();
    prefs = std::make_unique<platform::prefs::Store>(kGlyphdPreferencesDomain, root / "/root/lumaro/preferences");
    daemon = GlyphcastDaemon::create(*prefs);
    ASSERT_TRUE(daemon->setupForZyphlinkService());
  }
  void TearDown() override {
    daemon->stopServing();  // the next test's calls reach its own daemon
    daemon.reset();
    keeper->cancel();
    // The process's client connection to the service goes with it (the
    // next call finds it invalid and connects afresh).
    {
      std::lock_guard<std::mutex> lock(keeperMutex);
      for (auto& c : keeperConnections) c->cancel();
    }
    OZGlyphkeeper::knownFontProviders();
  }

  // The provider app, declaring a subscription of `warn` and `expire` days.
  void installProvider(double warn, double expire, const std::string& scheme = "shopfonts") {
    Dictionary type{{"ZBBundleURLName", Value("shop")}, {"ZBBundleURLSchemes", Value(Array{Value("shopfonts")})}};
    Dictionary info{{"ZBBundleIdentifier", Value(kProvider)},
                    {"ZBBundleDisplayName", Value("Font Shop")},
                    {"ZBBundleURLTypes", Value(Array{Value(std::move(type))})},
                    {"FontProviderSubscriptionSupportInfo",
                     Value(Dictionary{{"warn", Value(warn)}, {"expire", Value(expire)}, {"url", Value("shop")},
                                      {"scheme", Value(scheme)}})}};
    fs::path bundle = root / "/var/containers/Bundle/Application/shop/FontShop.app";
    fs::create_directories(bundle);
    ASSERT_EQ(platform::writePropertyList(bundle / "Info.plist", Value(std::move(info))), "");
    Array fonts{Value(Dictionary{{"QNZHFontFileURLAttribute", Value(platform::fonts::fileURLString(kTrueType))},
                                 {"parameterIndexes", Value(Array{Value(int64_t(0))})}})};
    auto reply = OZGlyphkeeper::installFonts(fonts, kProvider, true);
    ASSERT_TRUE(reply.changes && reply.changes->size() == 1) << platform::encodeJson(Value(reply.errors)).bytes;
    fontPath = reply.changes->begin()->first;
  }
  std::vector<Value> analytics() {
    std::vector<Value> out;
    std::string text = readBytes(root / "/var/db/analytics/events.jsonl");
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      Value v = platform::decodeJson(text.substr(start, end - start)).value;
      if (v["event"].stringValue() == "com.orvane.font-provider") out.push_back(v["payload"]);
      start = end + 1;
    }
    return out;
  }
  // Runs one check to its end (its analytics event).
  void check() {
    size_t before = analytics().size();
    daemon->subscriptionSupportTimerHandler();
    ASSERT_TRUE(waitFor([&] { return analytics().size() == before + 1; }));
    daemon->subscriptionSupportQueue().sync([] {});  // replays queued behind it
  }
  std::optional<bool> disabled() {
    auto table = platform::fonts::VJFontReadCacheInfo(platform::fonts::VJFontCopyUserFontsCacheInfoFileURL());
    const Value* entry = table ? table->find(fontPath) : nullptr;
    if (!entry) return std::nullopt;
    return (*entry)["disabled"].boolValue();
  }
  Value pref(const char* key) { return prefs->value(key).value_or(Value()); }
  void foreground(const std::string& app) { writeFile(root / homescreen::kForegroundFile, app.empty() ? "" : app + "\n"); }

  TempRoot root;
  OffsetCalendarClock clock;
  std::unique_ptr<platform::prefs::Store> keeperPrefs;
  std::unique_ptr<glyphkeeper::GlyphkeeperServiceDelegate> delegate;
  std::shared_ptr<platform::ipc::Listener> keeper;
  std::mutex keeperMutex;
  std::vector<std::shared_ptr<platform::ipc::Connection>> keeperConnections;
  std::unique_ptr<platform::prefs::Store> prefs;
  std::shared_ptr<GlyphcastDaemon> daemon;
  ShellService alerts{homescreen::SystemAlert::kServiceName, homescreen::SystemAlert::alertServiceInterface(),
                      "presentAlert:reply:", Value(uint64_t(0))};
  ShellService workspace{homescreen::kWorkspaceServiceName, homescreen::workspaceServiceInterface(),
                         "openURL:options:reply:", Value(true)};
  std::string fontPath;
};

// Log lines are compared in full, identifiers included.
class PrivateLogData : public ::testing::Environment {
 public:
  void SetUp() override { platform::log::setPrivateDataEnabled(true); }
};
const auto* const kPrivateLogData = ::testing::AddGlobalTestEnvironment(new PrivateLogData);

TEST(SubscriptionTermsTest, DeclarationsAreRaisedToTheMinimums) {
  struct Case {
    double warn, expire, elapsedMinutes;
    double wantWarn, wantExpire, wantPoint;
    size_t adjustments;
  };
  std::vector<Case> cases = {
      {7, 8, 0, 21, 23, 22, 2},
      {21, 30, 1440 * 26, 21, 30, 25.5, 0},
      {25, 26, 0, 25, 27, 26, 1},
      {10, 40, 0, 21, 40, 30.5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.warn) + "/" + std::to_string(c.expire));
    platform::log::Capture capture;
    auto terms = GlyphcastDaemon::subscriptionTermsForEntry(Value(Dictionary{
        {"warn", Value(c.warn)}, {"expire", Value(c.expire)}, {"elapsed", Value(c.elapsedMinutes)},
        {"lastAccessed", Value::ofDate(1000)}}));
    EXPECT_EQ(terms.warn, c.wantWarn);
    EXPECT_EQ(terms.expire, c.wantExpire);
    EXPECT_EQ(terms.warningPoint, c.wantPoint);
    EXPECT_EQ(terms.elapsedDays, c.elapsedMinutes / 1440);
    ASSERT_TRUE(terms.expirationDate);
    EXPECT_EQ(*terms.expirationDate, 1000 + c.wantExpire * kDay);
    EXPECT_EQ(capture.count("It's adjusted."), c.adjustments);
  }
  platform::log::Capture capture;
  GlyphcastDaemon::subscriptionTermsForEntry(Value(Dictionary{{"warn", Value(7)}, {"expire", Value(8)}}));
  EXPECT_TRUE(capture.contains("FontProvider subscription info \"warn\"(7) should not be shorter than 21.  It's adjusted."));
  EXPECT_TRUE(capture.contains("FontProvider subscription info \"expire\"(8) should not be shorter than 23.  It's adjusted."));
}

TEST(SubscriptionTermsTest, OnlyDeclaredWellFormedSchemesMayBeOpened) {
  TempRoot root;
  Dictionary type{{"ZBBundleURLSchemes", Value(Array{Value("shopfonts"), Value("Shop+Fonts.v2")})}};
  fs::create_directories(root / "/var/containers/Bundle/Application/Shop.app");
  ASSERT_EQ(platform::writePropertyList(root / "/var/containers/Bundle/Application/Shop.app/Info.plist",
                                        Value(Dictionary{{"ZBBundleIdentifier", Value(kProvider)},
                                                         {"ZBBundleURLTypes", Value(Array{Value(type)})}})),
            "");
  struct Case {
    std::string identifier, scheme;
    bool openable;
  };
  std::vector<Case> cases = {
      {kProvider, "shopfonts", true},
      {kProvider, "SHOPFONTS", true},
      {kProvider, "shop+fonts.v2", true},
      {kProvider, "https", false},                  // not the provider's
      {kProvider, "shopfonts://evil.example/x#", false},
      {kProvider, "shop fonts", false},
      {kProvider, "9shop", false},
      {kProvider, "", false},
      {"com.example.gone", "shopfonts", false},     // not installed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier + " " + c.scheme);
    std::string why;
    EXPECT_EQ(GlyphcastDaemon::isOpenableURLScheme(c.identifier, c.scheme, &why), c.openable) << why;
  }
}

TEST_F(SubscriptionTest, AgesPastTheThresholdsSuspendWarnOnceThenRemove) {
  installProvider(21, 30);
  platform::log::Capture capture;
  struct Step {
    double days;
    std::optional<bool> disabled;  // nullopt: no longer registered
    size_t alerts;
    bool warned;
  };
  std::vector<Step> steps = {
      {10, false, 0, false},  // active
      {22, true, 0, false},   // suspended, no alert yet
      {25.4, true, 0, false},
      {26, true, 1, true},    // past the warning point (25.5): one warning
      {27, true, 1, true},    // warned: only suspended again
      {29.9, true, 1, true},
      {30, std::nullopt, 2, false},  // exactly "expire": removed, told so
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.days);
    clock.setDaysAhead(s.days);
    check();
    EXPECT_EQ(disabled(), s.disabled);
    EXPECT_EQ(alerts.calls().size(), s.alerts);
    EXPECT_EQ(pref("warned")[kProvider].boolValue(), s.warned) << platform::encodeJson(pref("warned")).bytes;
  }
  // The suspension record: url, scheme and the expiration date (last use + 30 days).
  Value suspended = pref("suspended")[kProvider];
  EXPECT_EQ(suspended["url"].stringValue(), "shop");
  EXPECT_EQ(suspended["scheme"].stringValue(), "shopfonts");
  auto installedAt = platform::clock::calendarSeconds() - 30 * kDay;
  EXPECT_NEAR(*suspended["expirationDate"].dateValue(), installedAt + 30 * kDay, 60);
  EXPECT_TRUE(capture.contains("FontProvider com.example.fontshop hasn't run for 22.0 days (warn:21.0)"));
  EXPECT_TRUE(capture.contains("FontProvider com.example.fontshop is expired."));

  auto calls = alerts.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0]["header"].stringValue().find("Font Shop"), std::string::npos);
  EXPECT_NE(calls[0]["message"].stringValue().find("Font Shop"), std::string::npos);
  EXPECT_EQ(calls[0]["defaultButton"].stringValue(), "Open");
  EXPECT_EQ(calls[0]["alternateButton"].stringValue(), "Not Now");
  EXPECT_EQ(calls[0]["timeout"].doubleValue(), 0.0);
  EXPECT_NE(calls[1]["header"].stringValue(), calls[0]["header"].stringValue());
  // "Open" was chosen both times: the provider app through its own scheme.
  auto urls = workspace.calls();
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0].stringValue(), "shopfonts://?expiration=0");
  EXPECT_EQ(urls[1].stringValue(), "shopfonts://?expiration=1");

  // Removed for good: unregistered, the provider forgotten, the file scheduled for deletion.
  EXPECT_TRUE(OZGlyphkeeper::knownFontProviders().empty());
  EXPECT_TRUE(waitFor([&] { return pref("delete").find(fontPath) != nullptr; }))
      << platform::encodeJson(pref("delete")).bytes;

  auto events = analytics();
  ASSERT_EQ(events.size(), steps.size());
  for (const char* zero : {"available", "warn_subscription", "delete_subscription"})
    EXPECT_EQ(events[0][zero], Value(uint64_t(0))) << zero;
  EXPECT_EQ(events[0]["apps"].uint64Value(), 1u);
  EXPECT_EQ(events[0]["apps_subscription"].uint64Value(), 1u);
  EXPECT_EQ(events[0].size(), 11u);
}

TEST_F(SubscriptionTest, WarningsWaitForTheHomeScreenAndComeOnce) {
  installProvider(21, 30);
  alerts.setAnswer(Value(uint64_t(1)));  // "Not Now"
  foreground("/usr/bin/game");
  clock.setDaysAhead(26);
  platform::log::Capture capture;
  check();
  check();
  EXPECT_TRUE(alerts.calls().empty());
  auto deferred = daemon->deferredWarnings();
  ASSERT_TRUE(deferred);
  ASSERT_EQ(deferred->size(), 1u);
  EXPECT_EQ((*deferred)[0]["identifier"].stringValue(), kProvider);
  EXPECT_FALSE((*deferred)[0]["forExpiration"].boolValue());
  EXPECT_EQ((*deferred)[0]["scheme"].stringValue(), "shopfonts");
  EXPECT_EQ(capture.count("Defer showing dialog for identifier:\"com.example.fontshop\" expiration:NO"), 2u);
  // Another app comes to the front: still waiting.
  foreground("/usr/bin/other-game");
  EXPECT_FALSE(waitFor([&] { return !alerts.calls().empty(); }, std::chrono::seconds(1)));
  // The home screen shows: the warning comes, once, and the list goes.
  foreground("");
  ASSERT_TRUE(waitFor([&] { return alerts.calls().size() == 1; }));
  EXPECT_TRUE(waitFor([&] { return !daemon->deferredWarnings(); }));
  EXPECT_TRUE(waitFor([&] { return pref("warned")[kProvider].boolValue(); }));
  EXPECT_TRUE(workspace.calls().empty());  // "Not Now"
  foreground("/usr/bin/game");
  foreground("");
  check();
  EXPECT_EQ(alerts.calls().size(), 1u);
}

TEST_F(SubscriptionTest, ResumedProvidersAreWarnedAtOnceAndTriggersMerge) {
  installProvider(21, 30);
  clock.setDaysAhead(22);
  check();
  ASSERT_EQ(disabled(), true);
  // A trigger while a check is queued or running is dropped.
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  daemon->subscriptionSupportQueue().async([&] {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return release; });
  });
  size_t before = analytics().size();
  daemon->subscriptionSupportTimerHandler();
  daemon->subscriptionSupportTimerHandler();
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(waitFor([&] { return analytics().size() == before + 1; }));
  daemon->subscriptionSupportQueue().sync([] {});
  EXPECT_EQ(analytics().size(), before + 1);

  // A font request resumes the provider and warns even with an app in front.
  foreground("/usr/bin/reader");
  bool replied = false;
  daemon->resumeAndShowAlertForSuspendedFontProviders([&replied] { replied = true; });
  EXPECT_TRUE(replied);
  EXPECT_EQ(disabled(), false);
  EXPECT_EQ(alerts.calls().size(), 1u);
  EXPECT_TRUE(pref("warned")[kProvider].boolValue());
  daemon->resumeAndShowAlertForSuspendedFontProviders([] {});
  EXPECT_EQ(alerts.calls().size(), 1u);
  // Without the alert service the warning is skipped, but counts as seen.
  prefs->setValue("warned", Value(Dictionary{}));
  alerts.stop();
  daemon->warnAboutSuspendedFontProviders(Array{Value(kProvider)});
  EXPECT_TRUE(pref("warned")[kProvider].boolValue());
}

TEST(BackgroundActivityTest, ActivitiesCheckInThenRunWhenDueOrAsked) {
  TempRoot root;
  activities::Scheduler scheduler;
  writeFile(root / "/etc/launch.json", R"({"com.example.daily": {"Interval": 86400}})");
  scheduler.setLaunchConfiguration(activities::Scheduler::launchConfigurationFromFile((root / "/etc/launch.json").string()));
  std::mutex m;
  std::vector<std::string> seen;
  auto queue = platform::dispatch::Queue::serial("test.activities");
  for (const char* name : {"com.example.daily", "com.example.ondemand"})
    scheduler.registerActivity(name, queue, [&m, &seen, name](activities::State state) {
      std::lock_guard<std::mutex> lock(m);
      seen.push_back(std::string(name) + (state == activities::State::kCheckIn ? " check-in" : " run"));
    });
  EXPECT_EQ(scheduler.interval("com.example.daily"), 86400u);
  EXPECT_EQ(scheduler.interval("com.example.ondemand"), 0u);
  EXPECT_TRUE(scheduler.run("com.example.ondemand"));
  EXPECT_FALSE(scheduler.run("com.example.unknown"));
  queue.sync([] {});
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(seen, (std::vector<std::string>{"com.example.daily check-in", "com.example.ondemand check-in",
                                            "com.example.ondemand run"}));
}

TEST_F(SubscriptionTest, TheSubscriptionActivityStartsACheck) {
  daemon->setupForAssetNotifications();
  auto& scheduler = activities::Scheduler::shared();
  ASSERT_TRUE(scheduler.isRegistered(kCheckAssetUpdateActivity));
  size_t before = analytics().size();
  ASSERT_TRUE(scheduler.run(kSubscriptionSupportActivity));
  platform::log::Capture capture;
  ASSERT_TRUE(scheduler.run(kCheckAssetUpdateActivity));
  // The activities' handlers run on the main queue: this thread serves it.
  auto serveMain = [](const std::function<bool()>& condition) {
    return waitFor([&] {
      platform::dispatch::runloop::runFor(10'000'000);
      return condition();
    });
  };
  EXPECT_TRUE(serveMain([&] { return analytics().size() == before + 1; }));
  EXPECT_TRUE(serveMain([&] { return capture.contains("asset catalog updated. (0)"); }));
  scheduler.unregisterAll();
}

}  // namespace
}  // namespace glyphd::testing
