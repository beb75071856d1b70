// System events: app removal from the app registry, the subscription-check
// trigger, asset notices and the two background activities, the one-time
// purge of the previous font asset type.
#include "fonts/glyphd/GlyphcastDaemon.h"
#include "fonts/glyphd/Platform/BackgroundActivity.h"
#include "fonts/glyphd/Platform/EventStream.h"
#include "fonts/glyphd/Platform/FileEventStream.h"
#include "platform/core/ValueCodec.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/OZGlyphkeeper.h"
#include "platform/assetstore/AssetStore.h"

namespace glyphd {

using platform::Dictionary;
using platform::fonts::kOZLogGlyphcastDaemon;
using platform::fonts::OZGlyphkeeper;
using platform::fonts::OZLog_Debug;

namespace {
constexpr const char* kApplicationUnregistered = "com.orvane.Appwarden.applicationUnregistered";
}  // namespace

// Runs on the main queue, where setupForDistributedNotifications subscribes it. Two event names
// are acted on: the subscription check, which is handed on at once, and the removal of apps, which
// leads to font files being removed and client records being forgotten.
void GlyphcastDaemon::handleDistributedNotification(const Dictionary& event, const std::string& sender) {
  const platform::Value* nameValue = event.find(events::kEventNameKey);
  const std::string name = nameValue ? nameValue->stringValue() : std::string();
  if (name == kCheckSubscriptionNotification) {
    subscriptionSupportTimerHandler();
    return;
  }
  if (name != kApplicationUnregistered) return;
  // Only the app registry says that an app is gone.
  if (sender != kAppRegistryIdentifier) {
    OZLog_Debug(kOZLogGlyphcastDaemon, "%{public}s ignored: not sent by the app registry (%@)", name.c_str(),
                sender.c_str());
    return;
  }
  const platform::Value* userInfo = event.find("UserInfo");
  if (!userInfo || !userInfo->isDictionary()) return;
  for (const auto& id : (*userInfo)["bundleIDs"].arrayValue()) {
    // An entry that is not a string is skipped alone, so the other apps in the same event are
    // still handled.
    if (!id.isString()) continue;
    // A failure is only logged. The app is gone either way, so its client record is still dropped
    // below and the loop goes on to the next identifier.
    if (auto error = OZGlyphkeeper::unregisterAndRemoveFontFilesForIdentifier(id.stringValue()))
      OZLog_Debug(kOZLogGlyphcastDaemon, "unregistering %@ error - %@", id.stringValue().c_str(),
                  error->description.c_str());
    std::string identifier = id.stringValue();
    auto self = shared_from_this();
    // Forgetting is moved to the main handler queue, the queue on which requestFonts does its
    // lookup and, when no dialog is needed, its recording. The block holds a strong reference, so
    // the daemon lives until it has run.
    fMainHandlerQueue.async([self, identifier] { self->forgetClientApplication(identifier); });
  }
  // Done once after the loop rather than per app, so an event naming five apps costs one
  // synchronization.
  synchronizeFontProviders();
}

void GlyphcastDaemon::synchronizeFontProviders() {
  OZLog_Debug(kOZLogGlyphcastDaemon, "synchroning FontProviders");
  OZGlyphkeeper::synchronizeFontProviders();
}

void GlyphcastDaemon::setupForDistributedNotifications() {
  // The daemon stores the subscription, so a strong reference in the handler could keep the daemon
  // alive through its own member. An event that arrives after the daemon is gone is dropped by the
  // failed lock.
  std::weak_ptr<GlyphcastDaemon> weak = weak_from_this();
  fDistributedNotifications = events::subscribe(
      kDistributedNotificationStream, platform::dispatch::Queue::main(),
      [weak](const Dictionary& event, const std::string& sender) {
        if (auto self = weak.lock()) self->handleDistributedNotification(event, sender);
      });
}

}  // namespace glyphd

namespace glyphd {

namespace {
// Assets of this type are purged one by one, when a notice finds them obsolete. Those of the older
// type below are all purged by the one-time step in setup.
constexpr const char* kFontAssetType = "com.orvane.Parcelbay.Font7";
constexpr const char* kOldFontAssetType = "com.orvane.Parcelbay.Font6";
constexpr const char* kLetterlayAssetType = "com.orvane.Parcelbay.LetterlayAssets";
}  // namespace

// The static queue is made on first use and shared by both kinds of notice. Being serial, it keeps
// a purge and a reload of the prohibited list from overlapping, and it takes the asset queries off
// the main queue.
const platform::dispatch::Queue& GlyphcastDaemon::assetHandlerQueue() {
  static const platform::dispatch::Queue queue = platform::dispatch::Queue::serial("com.orvane.glyphd.assetHandler");
  return queue;
}

void GlyphcastDaemon::handleSystemNotice(const Dictionary& event) {
  const platform::Value* nameValue = event.find(events::kEventNameKey);
  const std::string name = nameValue ? nameValue->stringValue() : std::string();
  if (name == "com.orvane.Parcelbay.Font7.ma.cached-metadata-updated") {
    assetHandlerQueue().async([] {
      auto query = platform::assets::queryAssets(kFontAssetType, 6);
      if (!query.ok) return;
      for (const auto& asset : query.results) {
        // The query can return assets in other states too, and only those marked obsolete may be
        // purged.
        if (asset.state != platform::assets::kAssetStateObsolete) continue;
        std::string error;
        int code = platform::assets::purgeAsset(asset, &error);
        if (code == 0)
          OZLog_Debug(kOZLogGlyphcastDaemon, "Obsolete font asset %@ was purged.", asset.identifier.c_str());
        else
          platform::fonts::OZLog_Error(kOZLogGlyphcastDaemon, "Purging obsolete font asset %@ failed (%d) - %@",
                                       asset.identifier.c_str(), code, error.c_str());
      }
    });
  } else if (name == "com.orvane.Parcelbay.LetterlayAssets.ma.new-asset-installed" ||
             name == "com.orvane.Parcelbay.LetterlayAssets.ma.cached-metadata-updated") {
    // Unlike the purge above, this block writes to the daemon, so it has to keep it alive until
    // the query is done.
    auto self = shared_from_this();
    assetHandlerQueue().async([self] {
      auto query = platform::assets::queryAssets(
          kLetterlayAssetType, platform::assets::kAssetReturnInstalled | platform::assets::kAssetReturnCatalog,
          Dictionary{{"_CompatibilityVersion", platform::Value("1")}, {"type", platform::Value("FontAccess")}});
      // A failed query leaves the previous list in force. A query that succeeds with no results
      // goes on and stores an empty list, which lifts every prohibition.
      if (!query.ok) return;
      platform::Array info;
      // Each collected value is later searched by app identifier in
      // isIdentifierAllowedForFontEnumeration. An asset without the attribute adds nothing.
      for (const auto& asset : query.results)
        if (const platform::Value* access = asset.attributes.find("FontAccess")) info.push_back(*access);
      self->setFontEnumerationProhibitedInfo(std::move(info));
    });
  }
}

void GlyphcastDaemon::setupForAssetNotifications() {
  std::weak_ptr<GlyphcastDaemon> weak = weak_from_this();
  fSystemNotices = events::subscribe(kSystemNoticeStream, platform::dispatch::Queue::main(),
                                     [weak](const Dictionary& event, const std::string&) {
                                       if (auto self = weak.lock()) self->handleSystemNotice(event);
                                     });
  auto& scheduler = activities::Scheduler::shared();
  scheduler.registerActivity(kCheckAssetUpdateActivity, platform::dispatch::Queue::main(), [](activities::State state) {
    // Check-in is the scheduler's registration step, not a request to run, so no work is done for
    // it.
    if (state == activities::State::kCheckIn) return;
    // The result comes back as a return value, so the call occupies its thread until then and is
    // kept off the main queue. It is only logged: the prohibited list is reloaded by
    // handleSystemNotice, not here.
    platform::dispatch::Queue::global(platform::dispatch::Qos::kBackground).async([] {
      int result = platform::assets::downloadCatalog(kLetterlayAssetType);
      OZLog_Debug(kOZLogGlyphcastDaemon, "asset catalog updated. (%d)", result);
    });
  });
  scheduler.registerActivity(kSubscriptionSupportActivity, platform::dispatch::Queue::main(),
                             [weak](activities::State state) {
                               if (state == activities::State::kCheckIn) return;
                               if (auto self = weak.lock()) self->subscriptionSupportTimerHandler();
                             });
}

void GlyphcastDaemon::setupForProfileFonts() { OZGlyphkeeper::synchronizeProfileFonts(); }

void GlyphcastDaemon::setup() {
  // The stored number makes the purge a one-time step: with 1 stored it runs and 2 is written, and
  // the next start finds 2 and skips it. The number is written whether or not the purge succeeded,
  // so a failed purge is not tried again.
  if (fPrefs.integerValue("version") < 2) {
    removeObsoleteFontAsset();
    fPrefs.setValue("version", platform::Value(int64_t(2)));
    fPrefs.synchronize();
  }
}

void GlyphcastDaemon::removeObsoleteFontAsset() {
  auto query = platform::assets::queryAssets(kOldFontAssetType, platform::assets::kAssetReturnInstalled);
  if (!query.ok) return;
  for (const auto& asset : query.results) {
    int code = platform::assets::purgeAsset(asset);
    OZLog_Debug(kOZLogGlyphcastDaemon, "purging obsolete asset %@ result:%d", asset.identifier.c_str(), code);
  }
}

}  // namespace glyphd

namespace glyphd {

void GlyphcastDaemon::setupForMonitoringFontAssets() {
  fFontAssetsMonitorQueue = platform::dispatch::Queue::serial("com.orvane.glyphd.fontAssetsMonitor");
  // Needs a daemon already owned by a shared_ptr, so this cannot be called from the constructor.
  auto self = shared_from_this();
  fFontAssetsMonitorQueue->async([self] {
    // Brings the font assets up to date once at startup, since the stream's callback runs only
    // when it reports changes.
    OZGlyphkeeper::synchronizeFontAssets();
    // The stream delivers on the same serial queue that runs this block, so a synchronization
    // started by a change cannot overlap the first one. The callback captures nothing from the
    // daemon, so storing the stream in it makes no reference cycle.
    auto stream = std::make_shared<fileevents::FileEventStream>(
        platform::assets::assetTypeDirectory(kFontAssetType), 3.0, *self->fFontAssetsMonitorQueue,
        [](const std::vector<std::string>& paths) {
          platform::Array list;
          for (const auto& p : paths) list.push_back(platform::Value(p));
          OZLog_Debug(kOZLogGlyphcastDaemon, "FontAssetsEventStreamCallback - %@",
                      platform::encodeJson(platform::Value(list)).bytes.c_str());
          bool ok = OZGlyphkeeper::synchronizeFontAssets();
          OZLog_Debug(kOZLogGlyphcastDaemon, "synchronizeFontAssets result - %{public}s", ok ? "success" : "fail");
        });
    // The member keeps the stream alive after this block ends. A stream that fails to start is
    // released here, and the daemon then goes on without monitoring.
    if (stream->start()) self->fFontAssetsStream = stream;
  });
}

}  // namespace glyphd
