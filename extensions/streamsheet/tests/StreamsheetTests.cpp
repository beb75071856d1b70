// Scenario tests of the broadcast picker on the recording stand-ins: every
// flow ends with exactly one report to the host.
#include <gtest/gtest.h>

#include "extensions/streamsheet/GXBroadcastActivityExtensionViewController.h"
#include "extensions/streamsheet/tests/TestSupport.h"
#include "platform/log/Log.h"
#include "platform/prefs/Store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace streamsheet;
using namespace streamsheet_test;

namespace {

constexpr const char* kSetupUI = "com.orvane.broadcast-services-setupui";
constexpr const char* kLegacy = "com.orvane.broadcast-services";
constexpr const char* kRule = "QNExtensionActivationSupportsCapturioStreaming";
constexpr const char* kHostInfo = "GXBroadcastExtensionKeyExtensionHostInfo";

// Whether the condition comes true within a bound that only a fault uses up.
bool eventually(const std::function<bool()>& condition) {
  // A steady clock keeps the bound independent of changes to the system time. The condition is
  // tested at least once, then about every millisecond.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > bound) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// What an extension hands back after a successful setup, one titled item per value. The unknown
// title at the end has to be passed over without spoiling the result, and the bytes of "cfg" must
// reach the daemon unchanged.
ExtensionItems returnedItems(std::string bundle = "com.maker.live.setupui", std::string url = "rtmp://live.example/x") {
  return {makeDataItem("GXBroadcastExtensionKeyExtensionBundleIdentifier", platform::Value(bundle)),
          makeDataItem("GXBroadcastExtensionKeyExtensionUserInfo",
                       platform::Value(platform::Dictionary{{"channel", platform::Value("7")}})),
          makeDataItem("GXBroadcastExtensionKeyBroadcastConfiguration", platform::Value::ofData("cfg")),
          makeDataItem("kGXBroadcastExtensionKeyExtensionServiceURL", platform::Value(url)),
          makeDataItem("SomethingElse", platform::Value("ignored"))};
}

// The registry, daemon proxy, Presenter and log level are process-wide, so each test starts by
// resetting them. Tests that loop over cases call SetUp again between rounds; that renews the host
// but neither the temporary root nor the host information, which therefore carry over from case to
// case.
class StreamsheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ExtensionRegistry::shared().reset();
    GXDaemonProxy::daemonProxy().reset();
    Presenter::shared().clear();
    setGXLogLevel(1);
    // A new host for each round: a late report from an earlier controller goes to its own old host
    // and cannot be counted here.
    host = std::make_shared<FakeHost>();
  }

  // The display name is derived from the identifier, so "ext.b" shows up in alerts as "Name of
  // ext.b". Without a rule the extension is not found by queries that ask for one.
  ExtensionPtr install(const char* point, std::string id, std::string bundle, std::string rule = {}) {
    auto extension = std::make_shared<QNExtension>(id, bundle, "Name of " + id);
    ExtensionRegistry::shared().install(point, extension, rule);
    return extension;
  }

  static QNExtensionItem hostInfo(platform::Dictionary info) { return makeDataItem(kHostInfo, platform::Value(info)); }

  std::shared_ptr<GXBroadcastActivityExtensionViewController> make(ExtensionItems items,
                                                                   std::string signing = "com.example.host") {
    // The controller gets its main queue as a function and its preference domain by name. The
    // lambda holds its own copy of the queue handle, and the domain is the one that the opt-in
    // test opens a second time.
    auto c = std::make_shared<GXBroadcastActivityExtensionViewController>(
        [q = main](std::function<void()> task) { q.async(std::move(task)); }, "com.orvane.streamsheet");
    // Runs before any view call, since the life cycle reads the input items and the host from this
    // session.
    c->beginRequest(std::move(items), std::move(signing), host);
    return c;
  }

  // Runs the life cycle in the platform's order on the main queue and returns when those calls
  // have returned. Discovery and presentation may still be going on, so tests follow this with one
  // of the waiting helpers.
  void appear(const std::shared_ptr<GXBroadcastActivityExtensionViewController>& c) {
    main.sync([&] {
      c->loadView();
      c->viewDidLoad();
      c->viewWillAppear(true);
      c->viewDidAppear(true);
    });
  }

  template <class T>
  std::shared_ptr<T> waitPresented(size_t index = 0) {
    // The index counts presentations of this class since the last clear, so index 1 means a second
    // sheet or alert. A timeout gives null, which the callers assert on.
    bool ok = Presenter::shared().waitFor([&] { return Presenter::shared().presented<T>().size() > index; });
    if (!ok) return nullptr;
    return Presenter::shared().presented<T>()[index];
  }
  std::shared_ptr<VLViewController> waitRemote() {
    std::shared_ptr<VLViewController> found;
    Presenter::shared().waitFor([&] {
      // Recognises the extension's own view controller by the prefix of its name; searching from
      // position 0 matches only at the start. With several matches the latest is returned, with
      // none null.
      for (const auto& e : Presenter::shared().events())
        if (e.kind == Presenter::Event::kPresent && e.controller->name.rfind("remote:", 0) == 0) found = e.controller;
      return found != nullptr;
    });
    return found;
  }
  // Waits for the first report and lets pending main-queue work run.
  std::vector<Report> waitReports() {
    // The result is not checked here: after a timeout the list is empty and the callers' size
    // assertion fails. The empty task then waits behind work already queued on the serial queue,
    // so a second report queued there would be counted as well.
    Presenter::shared().waitFor([&] { return !host->reports().empty(); });
    main.sync([] {});
    return host->reports();
  }

  // Declared first and so destroyed last, after the queue and the host that were used under it.
  TemporaryRoot root;
  platform::dispatch::Queue main = platform::dispatch::Queue::serial("test.main");
  std::shared_ptr<FakeHost> host;
  platform::Dictionary info{{"GXBroadcastExtensionKeyExtensionHostInfoBundleID", platform::Value("com.example.game")},
                            {"GXBroadcastExtensionKeyExtensionHostInfoAppName", platform::Value("Game")}};
};

// Of five installed extensions three are offered. "com.maker.live.upload" has the base
// "com.maker.live", the same as ext.a, so the legacy one is left out; the one without the rule is
// not found by the legacy query; "com.third.stream.upload" has a base of its own and stays.
TEST_F(StreamsheetTest, SheetOffersSetupAndOtherLegacyExtensionsAndReportsTheBroadcast) {
  install(kSetupUI, "ext.a", "com.maker.live.setupui");
  install(kSetupUI, "ext.b", "com.other.cast.ui");
  install(kLegacy, "ext.legacy.same", "com.maker.live.upload", kRule);
  install(kLegacy, "ext.legacy.norule", "com.third.norule.upload");
  install(kLegacy, "ext.legacy.new", "com.third.stream.upload", kRule);
  // Set before the controller appears, because the sheet takes its style and source rectangle from
  // the host's answer. The popover settings checked below depend on it.
  host->style = VLPresentationStylePopover;
  auto icon = encodePNG(2, 2);
  info.set("GXBroadcastExtensionKeyExtensionHostInfoAppIcon", platform::Value::ofData(icon));
  auto c = make({hostInfo(info)});
  appear(c);

  auto sheet = waitPresented<VLActivityViewController>();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(c->backgroundClear);
  // The order counts as well: setup extensions as installed, then the remaining legacy ones.
  EXPECT_EQ(sheet->includedActivityTypes, (std::vector<std::string>{"ext.a", "ext.b", "ext.legacy.new"}));
  EXPECT_EQ(sheet->excludedActivityCategories, 1u);
  EXPECT_EQ(sheet->excludedActivityTypes, (std::vector<std::string>{VLActivityTypeBeamtoss}));
  EXPECT_EQ(sheet->modalPresentationStyle, VLPresentationStylePopover);
  EXPECT_EQ(sheet->permittedArrowDirections, 15u);
  EXPECT_EQ(sheet->popoverSourceRect, host->rect);
  EXPECT_EQ(sheet->popoverSourceView, c.get());
  // The sheet receives a source with the application's name and icon, a key object, and the
  // archived host information, in that order.
  ASSERT_EQ(sheet->activityItems.size(), 3u);
  auto source = std::dynamic_pointer_cast<GXUIActivityItem>(sheet->activityItems[0]);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->appName, "Game");
  ASSERT_TRUE(source->appIcon);
  EXPECT_EQ(source->appIcon->width, 2u);
  // The source only describes the request; it gives no item to share, whatever the activity type.
  EXPECT_FALSE(source->itemForActivityType("any"));
  EXPECT_TRUE(std::dynamic_pointer_cast<GXStreamingActivityKey>(sheet->activityItems[1]));
  auto archived = std::dynamic_pointer_cast<QNData>(sheet->activityItems[2]);
  ASSERT_TRUE(archived);
  auto dict = unarchiveDictionary(archived->value);
  ASSERT_TRUE(dict);
  platform::Value archivedValue(*dict);
  EXPECT_EQ(archivedValue["GXBroadcastExtensionKeyExtensionHostInfoAppName"].stringValue(), "Game");
  // The archive carries the original PNG bytes, not the decoded pixels, so they compare equal to
  // what the host sent.
  EXPECT_EQ(*archivedValue["GXBroadcastExtensionKeyExtensionHostInfoAppIcon"].dataValue(), icon);
  ASSERT_EQ(sheet->applicationActivities.size(), 3u);
  EXPECT_TRUE(sheet->applicationActivities[0]->canPerformWithActivityItems(sheet->activityItems));
  // An activity accepts the full list but refuses the source alone, so it does not offer itself
  // for just any shared content.
  EXPECT_FALSE(sheet->applicationActivities[0]->canPerformWithActivityItems({sheet->activityItems[0]}));
  EXPECT_EQ(sheet->applicationActivities[0]->activityTitle(), "Name of ext.a");

  // Only starts the ending: the items load on a global queue and the daemon answers on one, and
  // the report follows later.
  sheet->complete("ext.a", true, returnedItems(), std::nullopt);
  auto reports = waitReports();
  ASSERT_EQ(reports.size(), 1u);
  // A launch URL belongs to the store button of the not-installed alert; a broadcast that was set
  // up reports none.
  EXPECT_FALSE(reports[0].launchURL);
  EXPECT_EQ(reports[0].broadcastURL, "rtmp://live.example/x");
  EXPECT_EQ(reports[0].bundleID, "com.maker.live.setupui");
  EXPECT_FALSE(reports[0].cancelled);
  auto requests = GXDaemonProxy::daemonProxy().requests();
  ASSERT_EQ(requests.size(), 1u);
  // The daemon gets the bundle identifier from the host information, "com.example.game", not the
  // signing identifier "com.example.host" given to the session.
  EXPECT_EQ(requests[0].hostBundleID, "com.example.game");
  EXPECT_EQ(requests[0].broadcastExtensionBundleID, "com.maker.live.setupui");
  EXPECT_EQ(requests[0].configuration, platform::Bytes({'c', 'f', 'g'}));
  EXPECT_EQ(platform::Value(requests[0].userInfo)["channel"].stringValue(), "7");
}

// A host that sends no input items still gets a working sheet: name and icon are absent, the style
// is the sheet style 2, and no popover arrows are set.
TEST_F(StreamsheetTest, NoHostInformationStillRunsTheSheetWithNothingArchived) {
  install(kSetupUI, "ext.a", "com.maker.live.setupui");
  auto c = make({});
  appear(c);
  auto sheet = waitPresented<VLActivityViewController>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->modalPresentationStyle, 2);
  EXPECT_EQ(sheet->permittedArrowDirections, 0u);
  auto source = std::dynamic_pointer_cast<GXUIActivityItem>(sheet->activityItems[0]);
  EXPECT_FALSE(source->appName);
  EXPECT_FALSE(source->appIcon);
  // The third item is present even without host information and decodes to an empty dictionary
  // instead of failing to decode.
  auto dict = unarchiveDictionary(std::dynamic_pointer_cast<QNData>(sheet->activityItems[2])->value);
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->empty());
  // Items with defaults only: the empty user info and configuration.
  sheet->complete("ext.a", true, {makeDataItem("GXBroadcastExtensionKeyExtensionBundleIdentifier",
                                               platform::Value("com.maker.live.setupui"))},
                  std::nullopt);
  ASSERT_EQ(waitReports().size(), 1u);
  auto requests = GXDaemonProxy::daemonProxy().requests();
  ASSERT_EQ(requests.size(), 1u);
  // The signing identifier is not used as a substitute: without host information the daemon is
  // told of no host.
  EXPECT_FALSE(requests[0].hostBundleID);
  EXPECT_TRUE(requests[0].configuration.empty());
  EXPECT_TRUE(requests[0].userInfo.empty());
  EXPECT_FALSE(host->reports()[0].broadcastURL);
}

// Each case breaks one condition for a broadcast, and all must lead to the same outcome: a single
// report that is cancelled and carries no URL or bundle identifier.
TEST_F(StreamsheetTest, SheetEndingsThatAreNoBroadcastReportOneCancellation) {
  struct Case {
    const char* name;
    bool completed;
    std::function<ExtensionItems()> items;
    std::optional<QNError> daemonError;
  };
  // Takes a complete list and adds a user info item whose load ends in an error. The good items
  // before it do not save the result; one failed load cancels everything.
  auto failing = [] {
    auto items = returnedItems();
    auto provider = std::make_shared<QNItemProvider>();
    provider->registerError(kTypeIdentifierData, QNError{"test", 9});
    items.push_back({"GXBroadcastExtensionKeyExtensionUserInfo", {provider}});
    return items;
  };
  auto noAttachment = [] {
    auto items = returnedItems();
    // The title is known but there is no attachment to load, so this item can never deliver a
    // value. The flow must still end, not wait for it.
    items.push_back({"GXBroadcastExtensionKeyExtensionUserInfo", {}});
    return items;
  };
  std::vector<Case> cases = {
      {"flag clear", false, [] { return returnedItems(); }, std::nullopt},
      {"no items", true, [] { return ExtensionItems{}; }, std::nullopt},
      {"item fails to load", true, failing, std::nullopt},
      {"item without data", true, noAttachment, std::nullopt},
      {"daemon error", true, [] { return returnedItems(); }, QNError{"capturio", 5}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Starts the case afresh. The daemon's error has to be set after this, because SetUp resets
    // the proxy.
    SetUp();
    platform::log::Capture logs;
    install(kSetupUI, "ext.a", "com.maker.live.setupui");
    GXDaemonProxy::daemonProxy().setSetupError(test.daemonError);
    auto c = make({hostInfo(info)});
    appear(c);
    auto sheet = waitPresented<VLActivityViewController>();
    ASSERT_TRUE(sheet);
    // The sheet itself reports no error in any case; the causes are the flag, the items or the
    // daemon.
    sheet->complete("ext.a", test.completed, test.items(), std::nullopt);
    auto reports = waitReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].cancelled);
    // The items may have loaded well, as in the daemon's case, yet none of their values may reach
    // the host.
    EXPECT_FALSE(reports[0].launchURL || reports[0].broadcastURL || reports[0].bundleID);
    if (test.daemonError) {
      EXPECT_TRUE(logs.contains(" [ERROR] GXBroadcastActivityExtensionViewController.setUpBroadcast (block)"));
      EXPECT_TRUE(logs.contains("Error setting up broadcast, error code: 5"));
    }
  }
}

// With nothing to offer, the alert replaces the sheet. Both buttons end as a cancellation; only
// the store button adds a launch URL for the host to open.
TEST_F(StreamsheetTest, NothingInstalledShowsOnlyTheNotInstalledAlert) {
  struct Case {
    const char* name;
    std::optional<std::string> hostTitle;
    const char* button;
    std::optional<std::string> launchURL;
  };
  std::vector<Case> cases = {
      {"store button", std::nullopt, "BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_BUTTON_FIND",
       GXBroadcastActivityExtensionViewController::kStoreFeaturePageURL},
      {"cancel with host title", "Get a %@ app", "BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_BUTTON_CANCEL",
       std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SetUp();
    // A copy for each case, since SetUp does not renew the shared dictionary and a title set for
    // one case would stay for the next.
    auto hostInfoDict = info;
    if (test.hostTitle)
      hostInfoDict.set("GXBroadcastExtensionKeyExtensionHostInfoBroadcastActivitiesNotInstalledAlertTitle",
                       platform::Value(*test.hostTitle));
    auto c = make({hostInfo(hostInfoDict)});
    appear(c);
    auto alert = waitPresented<VLAlertController>();
    ASSERT_TRUE(alert);
    // The host's own title is shown as it stands: "Get a %@ app" keeps its placeholder. Only the
    // framework's default text is filled with the application's name.
    EXPECT_EQ(alert->title, test.hostTitle ? *test.hostTitle : "Game would like to broadcast");
    EXPECT_EQ(alert->message, gxLocalizedStringFromFrameworkBundleWithKey("BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_MESSAGE"));
    ASSERT_EQ(alert->actions.size(), 2u);
    EXPECT_EQ(alert->actions[0].style, AlertActionStyle::kDefault);
    EXPECT_EQ(alert->actions[1].style, AlertActionStyle::kCancel);
    // Actions are found by their visible title, so the key is turned into the localized text
    // first. The tap runs on the main queue, as a real one would.
    main.sync([&] { EXPECT_TRUE(alert->tap(gxLocalizedStringFromFrameworkBundleWithKey(test.button))); });
    auto reports = waitReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].cancelled);
    EXPECT_EQ(reports[0].launchURL, test.launchURL);
    // Checked after the report, when a sheet following the alert would already have been recorded.
    EXPECT_TRUE(Presenter::shared().presented<VLActivityViewController>().empty());
  }
}

// Walks the ways a preferred extension's request can end. However many endings arrive, the first
// that counts decides the report and the host hears only once.
TEST_F(StreamsheetTest, PreferredExtensionAlertPaths) {
  enum Action { kAcceptAndComplete, kCancelButton, kExtensionCancels, kInterruptThenCancel, kCompleteThenCancel };
  struct Case {
    const char* name;
    Action action;
    bool cancelled;
  };
  std::vector<Case> cases = {
      {"accepted and set up", kAcceptAndComplete, false},
      {"cancel button", kCancelButton, true},
      {"extension cancelled", kExtensionCancels, true},
      {"interrupted, then cancelled", kInterruptThenCancel, true},
      {"completed, then cancelled", kCompleteThenCancel, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SetUp();
    install(kSetupUI, "ext.a", "com.maker.live.setupui");
    auto preferred = install(kSetupUI, "ext.b", "com.other.cast.ui");
    auto hostInfoDict = info;
    // Names the second of the two installed extensions, so the match must be made by identifier
    // and not by position.
    hostInfoDict.set("GXBroadcastExtensionKeyExtensionHostInfoPreferredExtension", platform::Value("ext.b"));
    auto c = make({hostInfo(hostInfoDict)});
    appear(c);
    auto alert = waitPresented<VLAlertController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Start Broadcast");
    // The text joins the host's application name and the extension's display name, both filled in
    // by the controller.
    EXPECT_EQ(alert->message, "Game would like to broadcast with Name of ext.b.");
    switch (test.action) {
      case kCancelButton:
        main.sync([&] { alert->tap("Cancel"); });
        break;
      case kExtensionCancels:
        // The request ends while the alert is still open, without any tap. The cancellation must
        // reach the host all the same.
        preferred->cancelRequest();
        break;
      case kInterruptThenCancel:
        // Two endings in a row from the same request; together they may produce only one report.
        preferred->interruptRequest();
        preferred->cancelRequest();
        break;
      case kAcceptAndComplete:
      case kCompleteThenCancel: {
        // Accepting dismisses the alert and has the extension make its view controller, which is
        // presented as a sheet. Completing the request comes only after that.
        main.sync([&] { alert->tap("Broadcast"); });
        auto remote = waitRemote();
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->modalPresentationStyle, 2);
        preferred->completeRequest(returnedItems("com.other.cast.ui"));
        // Waits until the success has been reported before the late cancellation is sent, so the
        // cancellation is surely the second ending and must change nothing.
        Presenter::shared().waitFor([&] { return !host->reports().empty(); });
        if (test.action == kCompleteThenCancel) preferred->cancelRequest();
        break;
      }
    }
    auto reports = waitReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].cancelled, test.cancelled);
    if (!test.cancelled) {
      EXPECT_EQ(reports[0].bundleID, "com.other.cast.ui");
      EXPECT_GE(Presenter::shared().dismissals(), 2u);  // the alert, then the remote view controller
    }
    // The activity was prepared with one list holding the flat item list.
    ASSERT_EQ(preferred->instantiations() > 0, test.action == kAcceptAndComplete || test.action == kCompleteThenCancel);
  }
}

// Where the sheet passes its items as a flat list, the preferred extension's activity is prepared
// with a single element, an array that holds them. The five entries are the source, the key, the
// host's bundle identifier, its name and its icon.
TEST_F(StreamsheetTest, PreferredExtensionPreparesTheActivityWithOneNestedList) {
  auto preferred = install(kSetupUI, "ext.b", "com.other.cast.ui");
  info.set("GXBroadcastExtensionKeyExtensionHostInfoPreferredExtension", platform::Value("ext.b"));
  info.set("GXBroadcastExtensionKeyExtensionHostInfoAppIcon", platform::Value::ofData(encodePNG(3, 1)));
  auto c = make({hostInfo(info)});
  std::shared_ptr<GXStreamingActivity> activity;
  // Fetches the activity that the appearance will prepare: discovery runs once per controller, so
  // the later appearance works on the same object. The variable is read only after the alert has
  // been presented.
  c->loadStreamingActivitiesWithHandler([&](auto list) { activity = list.at(0); });
  appear(c);
  ASSERT_TRUE(waitPresented<VLAlertController>());
  ASSERT_EQ(activity->preparedItems.size(), 1u);
  // The casts check the type at each position, because the receiver depends on the order and an
  // entry of another type would give null.
  auto nested = std::dynamic_pointer_cast<QNArray>(activity->preparedItems[0]);
  ASSERT_TRUE(nested);
  ASSERT_EQ(nested->value.size(), 5u);
  EXPECT_TRUE(std::dynamic_pointer_cast<GXUIActivityItem>(nested->value[0]));
  EXPECT_TRUE(std::dynamic_pointer_cast<GXStreamingActivityKey>(nested->value[1]));
  EXPECT_EQ(std::dynamic_pointer_cast<QNString>(nested->value[2])->value, "com.example.game");
  EXPECT_EQ(std::dynamic_pointer_cast<QNString>(nested->value[3])->value, "Game");
  // The icon arrives decoded here, so its width of 3 can be read directly, unlike the PNG bytes in
  // the sheet's archive.
  EXPECT_EQ(std::dynamic_pointer_cast<VLImage>(nested->value[4])->width, 3u);
}

// An extension is installed, but not the preferred one. The controller then shows an alert with
// its own pair of texts instead of falling back to the sheet, and takes both straight from the
// string table without filling anything in.
TEST_F(StreamsheetTest, UnmatchedPreferredExtensionShowsItsOwnTextsUnformatted) {
  install(kSetupUI, "ext.a", "com.maker.live.setupui");
  info.set("GXBroadcastExtensionKeyExtensionHostInfoPreferredExtension", platform::Value("ext.missing"));
  auto c = make({hostInfo(info)});
  appear(c);
  auto alert = waitPresented<VLAlertController>();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title, gxLocalizedStringFromFrameworkBundleWithKey("PREFERRED_BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_TITLE"));
  EXPECT_EQ(alert->message,
            gxLocalizedStringFromFrameworkBundleWithKey("PREFERRED_BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_MESSAGE"));
  main.sync([&] { alert->tap("Cancel"); });
  ASSERT_EQ(waitReports().size(), 1u);
}

// The host information is written by the host itself, so a name in it proves nothing. Only the
// signing identifier that the platform supplies for the process leads past the alert.
TEST_F(StreamsheetTest, TestRunnerIsKnownByTheHostProcessNotTheHostInformation) {
  install(kSetupUI, "ext.b", "com.other.cast.ui");
  info.set("GXBroadcastExtensionKeyExtensionHostInfoPreferredExtension", platform::Value("ext.b"));
  {
    SCOPED_TRACE("the runner's name in the host information only");
    auto claimed = info;
    claimed.set("GXBroadcastExtensionKeyExtensionHostInfoBundleID",
                platform::Value("com.orvane.capturio.CapturioTestRunnerLumaro"));
    auto c = make({hostInfo(claimed)});
    appear(c);
    EXPECT_TRUE(waitPresented<VLAlertController>());
  }
  // Clears the Presenter too; otherwise the alert of the first half would still be listed when the
  // second half expects none.
  SetUp();
  install(kSetupUI, "ext.b", "com.other.cast.ui");
  platform::log::Capture logs;
  auto c = make({hostInfo(info)}, "com.orvane.capturio.CapturioTestRunnerLumaro");
  appear(c);
  // Waiting for the remote view controller first gives the check for no alert its meaning: the
  // flow has already passed the point where one would appear.
  ASSERT_TRUE(waitRemote());
  EXPECT_TRUE(Presenter::shared().presented<VLAlertController>().empty());
  EXPECT_TRUE(logs.contains("Bypass preferred extension alert for CapturioTestRunnerLumaro"));
  EXPECT_TRUE(logs.contains("present remoteViewController for CapturioTestRunnerLumaro"));
}

// Two appearances of one controller and one of a later controller lead to a single opt-in attempt
// per extension. The memory lies partly in the controller, which keeps its discovery, and partly
// in the stored list, which outlives it.
TEST_F(StreamsheetTest, AutoOptInHappensOnceAcrossAppearancesAndProcesses) {
  auto a = install(kSetupUI, "ext.a", "com.maker.live.setupui");
  auto legacy = install(kLegacy, "ext.l", "com.third.stream.upload", kRule);
  // The failed opt-in still counts as done: the identifier is stored, the error is logged, and
  // later appearances do not try again.
  a->optInError = QNError{"test", 3};
  platform::log::Capture logs;
  auto c = make({hostInfo(info)});
  appear(c);
  // Waits for the first sheet before appearing again, so the two appearances do not overlap here.
  ASSERT_TRUE(waitPresented<VLActivityViewController>(0));
  appear(c);
  ASSERT_TRUE(waitPresented<VLActivityViewController>(1));
  EXPECT_EQ(ExtensionRegistry::shared().queries(), 2);  // one discovery: two extension points
  EXPECT_EQ(a->optInAttempts(), 1);
  EXPECT_EQ(legacy->optInAttempts(), 1);
  EXPECT_EQ(c->_autoOptedInExtensionBundleIdentifiers(),
            (std::vector<std::string>{"com.maker.live.setupui", "com.third.stream.upload"}));
  EXPECT_TRUE(logs.contains("Error opting in extension"));

  // A later process reads the stored list and asks nobody again.
  auto later = make({hostInfo(info)});
  appear(later);
  ASSERT_TRUE(waitPresented<VLActivityViewController>(2));
  // The new controller discovers for itself, two more queries on top of the first two, while the
  // opt-in counts stay at 1 thanks to the stored list.
  EXPECT_EQ(ExtensionRegistry::shared().queries(), 4);
  EXPECT_EQ(a->optInAttempts(), 1);
  EXPECT_EQ(legacy->optInAttempts(), 1);
}

// Here the second appearance arrives while the first discovery is still unanswered. Both must wait
// for that one discovery and each must get its own sheet.
TEST_F(StreamsheetTest, OverlappingAppearancesDiscoverAndOptInOnceInOrder) {
  auto a = install(kSetupUI, "ext.a", "com.maker.live.setupui");
  auto legacy = install(kLegacy, "ext.l", "com.third.stream.upload", kRule);
  // Without holding the answers, the queries would complete at once and the two appearances could
  // not be made to overlap reliably.
  ExtensionRegistry::shared().holdAnswers(true);
  platform::log::Capture logs;
  auto c = make({hostInfo(info)});
  appear(c);
  appear(c);
  // Both appearances are looking for the extensions before either query answers.
  ASSERT_TRUE(Presenter::shared().waitFor([&] { return logs.count("Loading streaming activities") == 2; }));
  // Runs the kept completions on this thread; the one discovery then serves both waiting
  // appearances.
  ExtensionRegistry::shared().answerHeld();
  ASSERT_TRUE(waitPresented<VLActivityViewController>(1));
  EXPECT_EQ(ExtensionRegistry::shared().queries(), 2);  // one discovery
  // Two sheets but one attempt each: opting in belongs to the discovery, not to the number of
  // handlers waiting for it.
  EXPECT_EQ(a->optInAttempts(), 1);
  EXPECT_EQ(legacy->optInAttempts(), 1);
  EXPECT_EQ(c->_autoOptedInExtensionBundleIdentifiers(),
            (std::vector<std::string>{"com.maker.live.setupui", "com.third.stream.upload"}));
  // The result is logged once, which shows that the waiting appearance shared it and did not put
  // together a list of its own.
  EXPECT_EQ(logs.count("Returning streaming activity count = 2"), 1u);
}

// Drops the last outside reference to a controller before its queries answer. The handler it kept
// must be released without being run, and no extension may be opted in on its behalf.
TEST_F(StreamsheetTest, QueriesThatAnswerAfterTheControllerIsGoneDoNoHarm) {
  auto a = install(kSetupUI, "ext.a", "com.maker.live.setupui");
  ExtensionRegistry::shared().holdAnswers(true);
  std::atomic<bool> answered = false;
  // The handler's capture shows when the handler is gone: at once when
  // nothing keeps the controller; only after the late answer has run it
  // when the answer's block holds the controller.
  auto marker = std::make_shared<int>(0);
  std::weak_ptr<int> handlerAlive = marker;
  {
    auto c = make({hostInfo(info)});
    // Moving the marker into the handler leaves the handler as its only owner, so the weak pointer
    // expires exactly when the last copy of the handler is destroyed.
    c->loadStreamingActivitiesWithHandler([&answered, marker = std::move(marker)](auto) { answered = true; });
    // Both extension points have been asked although neither has answered, so two late answers
    // will arrive.
    ASSERT_EQ(ExtensionRegistry::shared().heldAnswers(), 2u);
  }
  ExtensionRegistry::shared().answerHeld();
  // Once the handler is gone it can no longer set the flag, so the check below cannot pass merely
  // by being early.
  ASSERT_TRUE(eventually([&] { return handlerAlive.expired(); }));
  EXPECT_FALSE(answered.load());
  EXPECT_EQ(a->optInAttempts(), 0);
}

// The discovery's pending completions live in the registry for as long as no answer comes. If they
// held the controller, a query that never answers would keep it for good.
TEST_F(StreamsheetTest, AControllerWaitingForAQueryThatNeverAnswersIsNotKeptAlive) {
  install(kSetupUI, "ext.a", "com.maker.live.setupui");
  ExtensionRegistry::shared().holdAnswers(true);
  platform::log::Capture logs;
  auto c = make({hostInfo(info)});
  // Watches the controller without adding an owner.
  std::weak_ptr<GXBroadcastActivityExtensionViewController> weak = c;
  appear(c);
  // The appearance's handler now waits for the discovery.
  ASSERT_TRUE(eventually([&] { return ExtensionRegistry::shared().heldAnswers() == 2u; }));
  c.reset();
  // Checked while the answers are still held, so release cannot be due to their having run. The
  // late answers that follow must cope with a controller that no longer exists.
  EXPECT_TRUE(eventually([&] { return weak.expired(); }));
  ExtensionRegistry::shared().answerHeld();
}

// Two controllers of one process opt in at once: the second reaches the
// list while the first has read it and not yet written it.
TEST_F(StreamsheetTest, TwoControllersOfOneProcessKeepEachOthersOptIn) {
  using Stage = GXBroadcastActivityExtensionViewController::OptInStage;
  auto one = std::make_shared<QNExtension>("ext.one", "com.maker.one.setupui", "One");
  auto two = std::make_shared<QNExtension>("ext.two", "com.maker.two.setupui", "Two");
  // Neither controller appears in this test; opting in is called directly, each on its own thread,
  // against the same stored list.
  auto first = make({hostInfo(info)});
  auto second = make({hostInfo(info)});
  std::mutex mutex;
  std::condition_variable changed;
  bool firstRead = false;
  bool secondArrived = false;  // waiting for the list, or has read it
  // The hook is shared by all controllers and is called on both threads, so its state is guarded
  // by the mutex.
  GXBroadcastActivityExtensionViewController::optInTestHook = [&](Stage stage) {
    std::unique_lock lock(mutex);
    // Only the first thread to have read the list is stopped. It stays between its read and its
    // write until the second is either waiting for the list or has read it too, the point where an
    // entry could get lost.
    const bool isFirst = !firstRead && stage == Stage::ListRead;
    if (isFirst) {
      firstRead = true;
      changed.notify_all();
      // Waiting gives up the mutex, so the second thread's hook call can get in and set the flag.
      // The bound keeps the test from hanging if it never does.
      changed.wait_for(lock, std::chrono::seconds(30), [&] { return secondArrived; });
    } else if (stage != Stage::Entered) {
      secondArrived = true;
      changed.notify_all();
    }
  };
  std::thread a([&] { first->_autoOptInExtensionIfNeverOptedIn(one); });
  {
    std::unique_lock lock(mutex);
    // The second thread starts only when the first holds what it read. In the right order the
    // first then writes its entry and the second reads that list and adds to it; had both read the
    // old list, the later write would erase the earlier entry.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return firstRead; }));
  }
  std::thread b([&] { second->_autoOptInExtensionIfNeverOptedIn(two); });
  a.join();
  b.join();
  // Removed only after both joins, because the hook refers to local variables that the threads
  // might otherwise still use.
  GXBroadcastActivityExtensionViewController::optInTestHook = nullptr;
  const auto ids = first->_autoOptedInExtensionBundleIdentifiers();
  EXPECT_NE(std::find(ids.begin(), ids.end(), "com.maker.one.setupui"), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), "com.maker.two.setupui"), ids.end());
}

// Another process holds the list's file lock, having read the list, and
// writes its entry: the controller waits for it and keeps that entry.
TEST_F(StreamsheetTest, AnotherProcessOptingInAtTheSameTimeKeepsItsEntry) {
  using Stage = GXBroadcastActivityExtensionViewController::OptInStage;
  auto one = std::make_shared<QNExtension>("ext.one", "com.maker.one.setupui", "One");
  auto c = make({hostInfo(info)});
  // A second store on the controller's own preference domain plays the other process.
  platform::prefs::Store other("com.orvane.streamsheet");
  // The lock file's directory may not exist yet, and open creates only the file itself.
  std::filesystem::create_directories(c->optInLockFile().parent_path());
  // A flock lock belongs to the open file description, not to the process. This separate open
  // therefore shuts out the controller's own open of the file, even though both are in one
  // process.
  const int fd = ::open(c->optInLockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // Read under the lock and before the controller starts; this copy is what the other process
  // later extends and writes back.
  platform::Array list;
  if (auto stored = other.value("autoOptedInExtensions"))
    for (const auto& v : stored->arrayValue()) list.push_back(v);
  std::mutex mutex;
  std::condition_variable changed;
  bool arrived = false;  // waiting for the lock, or has read the list
  bool otherWrote = false;
  GXBroadcastActivityExtensionViewController::optInTestHook = [&](Stage stage) {
    // The first stage comes before the lock and says nothing about the list, so it does not count
    // as arrived.
    if (stage == Stage::Entered) return;
    std::unique_lock lock(mutex);
    arrived = true;
    changed.notify_all();
    // A controller that reads the list without waiting for the lock is held here until the other
    // write is done. Its own write would then replace the list and drop that entry, and the check
    // at the end would show it.
    if (stage == Stage::ListRead) changed.wait_for(lock, std::chrono::seconds(30), [&] { return otherWrote; });
  };
  std::thread t([&] { c->_autoOptInExtensionIfNeverOptedIn(one); });
  {
    std::unique_lock lock(mutex);
    // Makes sure the controller has reached the contested point before the other process writes.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return arrived; }));
  }
  list.emplace_back("com.other.process.setupui");
  EXPECT_TRUE(other.setValue("autoOptedInExtensions", platform::Value(std::move(list))));
  {
    // The flag changes under the mutex, so a hook that has just tested it cannot miss the wake-up.
    std::lock_guard lock(mutex);
    otherWrote = true;
    changed.notify_all();
  }
  ::close(fd);  // the other process is done
  // Closing the only descriptor released the lock, so the waiting thread can now read the list
  // with the other entry, add its own and finish.
  t.join();
  GXBroadcastActivityExtensionViewController::optInTestHook = nullptr;
  const auto ids = c->_autoOptedInExtensionBundleIdentifiers();
  EXPECT_NE(std::find(ids.begin(), ids.end(), "com.other.process.setupui"), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), "com.maker.one.setupui"), ids.end());
}

// An error at the setup point is logged with its code, 12, and treated as no extensions found
// there. The legacy point is still asked, and its one extension fills the sheet.
TEST_F(StreamsheetTest, QueryErrorsAreLoggedAndDiscoveryGoesOn) {
  ExtensionRegistry::shared().failQueries(kSetupUI, QNError{"test", 12});
  install(kLegacy, "ext.l", "com.third.stream.upload", kRule);
  platform::log::Capture logs;
  auto c = make({hostInfo(info)});
  appear(c);
  auto sheet = waitPresented<VLActivityViewController>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->includedActivityTypes, std::vector<std::string>{"ext.l"});
  EXPECT_TRUE(logs.contains("Error finding setup UI extensions : 12"));
  EXPECT_TRUE(logs.contains("Returning streaming activity count = 1"));
}

// The limits seen from outside: level 1 writes both kinds, level 2 only errors, level 3 neither.
// The failing query supplies the error message and the appearance itself the info message.
TEST_F(StreamsheetTest, SharedLogLevelGatesInfoAndErrorMessages) {
  ExtensionRegistry::shared().failQueries(kSetupUI, QNError{"test", 12});
  install(kLegacy, "ext.l", "com.third.stream.upload", kRule);
  struct Case {
    int level;
    bool info, error;
  };
  for (const auto& test : std::vector<Case>{{1, true, true}, {2, false, true}, {3, false, false}}) {
    SCOPED_TRACE(test.level);
    // Only the Presenter is cleared between levels, so that the wait below needs a new sheet. A
    // full SetUp would remove the failing query along with the other registry entries.
    Presenter::shared().clear();
    setGXLogLevel(test.level);
    // One capture for each round, so a message from level 1 cannot satisfy a check at level 2 or
    // 3.
    platform::log::Capture logs;
    auto c = make({hostInfo(info)});
    appear(c);
    ASSERT_TRUE(waitPresented<VLActivityViewController>());
    EXPECT_EQ(logs.contains(" [INFO] GXBroadcastActivityExtensionViewController.viewDidAppear:"), test.info);
    EXPECT_EQ(logs.contains("Error finding setup UI extensions : 12"), test.error);
  }
  setGXLogLevel(1);
}

TEST_F(StreamsheetTest, BrokenAuxiliaryConnectionIsLogged) {
  install(kSetupUI, "ext.a", "com.maker.live.setupui");
  platform::log::Capture logs;
  auto c = make({hostInfo(info)});
  // Broken before the appearance, so when the controller asks for the host's proxy it gets null
  // and its error handler runs with code 1, the number in the message.
  c->broadcastExtensionContext()->invalidate();
  appear(c);
  EXPECT_TRUE(Presenter::shared().waitFor([&] { return logs.contains("error calling extension - 1"); }));
}

// Goes through the decoder's refusals one by one after a single good picture, which also fixes the
// pixel layout.
TEST(StreamsheetImage, IconDecodingRefusesBadOrHugePictures) {
  auto small = decodePNG(encodePNG(4, 3));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 4u);
  EXPECT_EQ(small->height, 3u);
  // Four bytes per pixel: 4 by 3 gives 48. Byte 3 is then the alpha of the first pixel, which is
  // opaque.
  EXPECT_EQ(small->rgba.size(), 4u * 3u * 4u);
  EXPECT_EQ(small->rgba[3], 0xff);
  // One past the limit, 4097, is refused by its header alone; the next case does the same for the
  // height.
  EXPECT_FALSE(decodePNG(pngHeaderOnly(kMaxImageDimension + 1, 10)));
  EXPECT_FALSE(decodePNG(pngHeaderOnly(10, 1u << 30)));
  EXPECT_FALSE(decodePNG(pngHeaderOnly(10, 10)));  // no image data
  // Three bytes are fewer than a PNG signature, so this is refused before libpng is set up.
  EXPECT_FALSE(decodePNG(platform::Bytes{'n', 'o', 't'}));
  auto truncated = encodePNG(8, 8);
  // Half of the file keeps the signature but loses its end, so decoding starts and the read
  // function runs out of input.
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(decodePNG(truncated));
}

// Four components lose the last one. Two are too few to shorten, so the identifier comes back
// whole, and an empty one stays empty.
TEST(StreamsheetIdentifiers, BaseIdentifierDropsTheLastComponent) {
  EXPECT_EQ(baseIdentifier("com.maker.live.setupui"), "com.maker.live");
  EXPECT_EQ(baseIdentifier("com.maker"), "com.maker");
  EXPECT_EQ(baseIdentifier(""), "");
}

}  // namespace
