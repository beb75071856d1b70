#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Timer.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/PeerIdentity.h"
#include "platform/prefs/Store.h"

namespace glyphd {

namespace fileevents {
class FileEventStream;
}
namespace homescreen {
class ApplicationStateMonitor;
}
class GlyphcastHandler;
class MissingFontsDialogHandler;
class Sandbox;

inline constexpr const char* kGlyphdPreferencesDomain = "com.orvane.glyphd";
inline constexpr const char* kUserFontsEntitlement = "com.orvane.developer.user-fonts";
inline constexpr const char* kAllowResetIssuedFontsEntitlement = "com.orvane.Glyphcast.allow-reset-issued-fonts";
inline constexpr const char* kGlyphkeeperIdentifier = "com.orvane.Glyphcast.glyphkeeper";
inline constexpr const char* kFontPickerIdentifier = "com.orvane.Viewloom.FontPicker";
inline constexpr const char* kFontChangedNotification = "fontChanged";
// The app registry: the one sender of app-removal events.
inline constexpr const char* kAppRegistryIdentifier = "com.orvane.Appwarden";
inline constexpr const char* kDistributedNotificationStream = "com.orvane.distnoted.matching";
inline constexpr const char* kSystemNoticeStream = "com.orvane.notifyd.matching";
inline constexpr const char* kFontProviderDidChangeDistributedNotification =
    "FontProviderDidChangeDistributedNotification";
inline constexpr const char* kCheckSubscriptionNotification = "GlyphcastDaemonCheckSubscriptionNotification";
inline constexpr const char* kCheckAssetUpdateActivity = "com.orvane.glyphd.check-asset-update";
inline constexpr const char* kSubscriptionSupportActivity = "com.orvane.glyphd.subscription-support";

// The font daemon: one object per process (sharedDaemon), the listener's
// delegate, owner of the queues, the user-font table cache, the issued-fonts
// record and the scheduled deletions.
//
// Queues (made by the initializer, in one place):
//   mainHandlerQueue "com.orvane.glyphd": check-in set-up, the font-picker
//     check-in, font-change notices (and every handler's fontChanged), app
//     forgetting, the asset lookup. Callers wait on it with sync.
//   scheduledFontDeletionQueue "com.orvane.glyphd.scheduledFontDeletion":
//     every deletion record change, the deletion timer and its passes.
//   updatingUserFontsQueue "com.orvane.glyphcast.UpdatingUserFonts": reads
//     of the user-font table (under the update lock).
//   subscriptionSupportQueue "com.orvane.glyphd.subscriptionSupport": the
//     subscription checks, the warnings (their alerts block it while the
//     user answers), resumeAndShowAlertForSuspendedFontProviders and the
//     warnings of a finished font request.
//   the listener's queue accepts connections; each connection has a serial
//     queue of its own that runs its calls (GlyphcastHandler).
// State: the user-font table cache is guarded by fUserFontsMutex (its
// callers run on mainHandlerQueue, and a font request's dialog completion
// on its listener's queue); fontEnumerationProhibitedInfo by its own mutex;
// preferences are the store's (thread-safe); the deferred warnings and the
// application-state monitor by fDeferredMutex. The daemon never calls the
// installation service while it holds the update lock.
//
// Font requests, subscription warnings and the system events attach to
// this class beside what is here (their queues join the ones above).
class GlyphcastDaemon : public std::enable_shared_from_this<GlyphcastDaemon> {
 public:
  using Reply = std::function<void(const std::optional<platform::Dictionary>&)>;
  // A font-selection filter: path, font info, out "trusted"; keep the font?
  using FontFilter = std::function<bool(const std::string& path, const platform::Value& info, bool* trusted)>;

  // The process's daemon over the domain "com.orvane.glyphd" (made once).
  static std::shared_ptr<GlyphcastDaemon> sharedDaemon();
  // A daemon over a given store (tests).
  static std::shared_ptr<GlyphcastDaemon> create(platform::prefs::Store& prefs);
  GlyphcastDaemon(const GlyphcastDaemon&) = delete;
  GlyphcastDaemon& operator=(const GlyphcastDaemon&) = delete;
  ~GlyphcastDaemon();

  // --- Shell and connections ---
  // Hands the thread to the main queue for good.
  [[noreturn]] void run();
  // Listens for "com.orvane.glyphd" and loads the user-font table. False
  // when the service's socket cannot be had.
  bool setupForZyphlinkService();
  // Sets up and keeps a new client connection (listener's queue).
  bool listenerShouldAcceptNewConnection(const std::shared_ptr<platform::ipc::Connection>& connection);
  // Cancels the listener and ends every client connection it kept; once it
  // returns no handler of those connections runs. Their handlers hold the
  // daemon, so an owner that lets a daemon go (a test) ends them first:
  // otherwise the old daemon goes on serving the process's clients over the
  // store its owner has destroyed. Not to be called from work on the main
  // handler queue, which a running handler may be waiting for.
  void stopServing();
  // The set-up of a check-in (any queue but mainHandlerQueue; waits on it).
  void setupUserInstalledFonts(const platform::ipc::AuditToken& forToken,
                               const platform::ipc::AuditToken& capabilitiesToken, bool hasEnumeration,
                               bool hasFontAccess, bool isFontProvider,
                               const std::optional<std::string>& processIdentifier, const Reply& reply);
  // fontChanged:reply:; the reply runs at once.
  void fontChanged(const platform::Dictionary& notice, const std::function<void()>& reply);
  // The in-process "fontChanged" notice: observers are called on
  // mainHandlerQueue (the caller runs there) in registration order.
  void addFontChangedObserver(const std::shared_ptr<GlyphcastHandler>& handler);
  void removeFontChangedObserver(const GlyphcastHandler* handler);
  void postFontChanged(const platform::Dictionary& notice);

  // Font-request counters ("missed", "resolved"): adds 1 to each that is
  // true (nothing when both are false); extract delivers both and resets
  // them to 0 when either is not 0. Any queue.
  void recordRequestFontsResultWihtMissed(bool missed, bool resolved);
  void extractRequestFontsMissed(uint64_t* missed, uint64_t* resolved);

  // --- Font requests and the missing-fonts dialog ---
  // requestFonts:reply: (the caller's connection queue; waits for the
  // system-wide admission, then on mainHandlerQueue). The reply runs once,
  // at once or after the dialog.
  void requestFonts(const platform::Array& requests, const std::shared_ptr<platform::ipc::Connection>& connection,
                    const std::function<void(const platform::Dictionary&)>& reply);
  // requestFonts:forClient:reply: (font picker only; connection queue).
  void requestFontsForClient(const std::string& postScriptName, const platform::ipc::Endpoint& endpoint,
                             const std::function<void(bool)>& reply);
  platform::Array unknownFontNamesAndEnabledFamilyNames(std::vector<std::string>* enabledFamilies,
                                                        std::vector<std::string>* disabledFamilies,
                                                        const platform::Array& requests);
  bool isKnownFamilyName(const std::string& family, bool* enabled);
  std::optional<std::string> knownFamilyNameFromPostScriptName(const std::string& name, bool* enabled);
  std::optional<std::string> identifierFromFilePath(const std::string& path);
  std::set<std::string> providerIdentifiersFromFamilyName(const std::string& family);
  std::set<std::string> providerIdentifiersAndFamilyName(std::optional<std::string>* family,
                                                         const std::string& postScriptName);
  platform::Array missingFontsDialogRequestsFromUnknownFontNames(const platform::Array& names);
  platform::Array missingFontsDialogRequestsFromDisabledFamilyNames(const std::vector<std::string>& families);
  void showDialog(const platform::Array& requests, pid_t pid,
                  const std::function<void(const platform::Array&)>& completionHandler);
  void analyticsEventRequestFonts(const std::string& name, uint64_t misses, uint64_t suggestions, uint64_t resolved);
  std::shared_ptr<MissingFontsDialogHandler> missingFontsDialogHandler();

  // --- Provider subscriptions ---
  // The thresholds of one provider-report entry, after the adjustments
  // (logged): warn at least 21 days, expire at least warn + 2.
  struct SubscriptionTerms {
    double warn = 0, expire = 0, elapsedDays = 0, warningPoint = 0;
    std::optional<double> expirationDate;  // seconds since 2001
  };
  static SubscriptionTerms subscriptionTermsForEntry(const platform::Value& entry);
  // Starts a check on subscriptionSupportQueue unless one is queued or
  // running. Any queue.
  void subscriptionSupportTimerHandler();
  // The check itself (subscriptionSupportQueue).
  void checkSubscriptionSupport();
  void checkSubscriptionOfFontProvider(const std::string& identifier, const platform::Value& entry);
  // resumeAndShowAlertForSuspendedFontProviders: (runs synchronously on
  // subscriptionSupportQueue, then replies).
  void resumeAndShowAlertForSuspendedFontProviders(const std::function<void()>& reply);
  // Warns (immediately) about the suspended providers that were not warned
  // yet. The caller's queue; the alerts block it.
  void warnAboutSuspendedFontProviders(const platform::Array& identifiers);
  void warnAboutSuspendedFontProvider(const std::string& identifier, bool forExpiration,
                                      std::optional<double> date, const std::optional<std::string>& scheme,
                                      bool immediately);
  void recordSuspendedProvider(const std::string& identifier, const std::optional<std::string>& url,
                               const std::optional<std::string>& scheme, std::optional<double> date);
  void recordWarnedForIdenntifier(const std::string& identifier);
  void resetWarnedForIdenntifier(const std::string& identifier);
  // Made on first use (interested states 13).
  std::shared_ptr<homescreen::ApplicationStateMonitor> applicationStateMonitor();
  const platform::dispatch::Queue& subscriptionSupportQueue() const { return fSubscriptionSupportQueue; }
  // The downloadable font assets on the device.
  uint64_t countFontAssets();
  // The warnings waiting for the home screen (a copy; nullopt before the
  // first deferral and after the replay).
  std::optional<platform::Array> deferredWarnings();
  // True when the URL scheme may be opened for the provider: well formed
  // and declared by the installed provider app.
  static bool isOpenableURLScheme(const std::string& identifier, const std::string& scheme, std::string* why);

  // --- System events (main queue) ---
  void setupForDistributedNotifications();
  // One event of "com.orvane.distnoted.matching" with its sender's signing
  // identifier: app removal (from the app registry only).
  void handleDistributedNotification(const platform::Dictionary& event, const std::string& sender);
  // Notices of "com.orvane.notifyd.matching": obsolete downloadable font
  // assets are purged, the enumeration prohibition list is reloaded (both
  // on assetHandlerQueue).
  void setupForAssetNotifications();
  void handleSystemNotice(const platform::Dictionary& event);
  void setupForProfileFonts();
  // Synchronizes the font assets, then again on every change of the asset
  // store (monitor queue "com.orvane.glyphd.fontAssetsMonitor").
  void setupForMonitoringFontAssets();
  // Once per system: purges the assets of the previous font asset type
  // (preference "version" below 2, then 2).
  void setup();
  void removeObsoleteFontAsset();
  static const platform::dispatch::Queue& assetHandlerQueue();
  void synchronizeFontProviders();

  // --- Capabilities and font selection ---
  void capabilitiesFor(const platform::ipc::AuditToken& token, bool* allowEnumerate, bool* allowUserFonts,
                       bool* allowInstallation, std::optional<std::string>* identifier);
  bool isIdentifierAllowedForFontEnumeration(const std::string& identifier);
  bool isCurrentConnectionFontPicker() const;
  bool isAuditTokenSandboxed(const platform::ipc::AuditToken& token) const;
  platform::Dictionary filterUserFontInfoForAuditToken(const platform::ipc::AuditToken& token,
                                                       bool enumerationCapability, const FontFilter& filter);
  platform::Dictionary fontInfoForAuditToken(const platform::ipc::AuditToken& token, bool enumeration,
                                             bool installation, const std::optional<std::string>& identifier,
                                             const std::set<std::string>* fileFilters,
                                             std::optional<std::string>* foundFontDirectoryName);
  std::optional<platform::Value> sandboxExtensionForEnumeration(const platform::ipc::AuditToken& token);
  std::optional<platform::Value> sandboxExtensionForFontAssets(const platform::ipc::AuditToken& token);
  std::optional<platform::Value> sandboxExtensionForProvider(const platform::ipc::AuditToken& token,
                                                             const std::string& directoryName);
  void setFontEnumerationProhibitedInfo(platform::Array info);
  platform::Array fontEnumerationProhibitedInfo() const;

  // --- User-font table ---
  bool isUserFontInstalled();
  std::optional<platform::Dictionary> userFontsInfo();
  void invalidateUserFonts();
  std::optional<platform::Dictionary> userFontsInfoFromDisk();
  // Runs `work` synchronously on the updating queue.
  void updatingUserFonts(const std::function<void()>& work);

  // --- Issued fonts ---
  platform::Array sanitizeIssuedFontPaths(const platform::Array& paths);
  void recordIssuedFontPaths(const platform::Array& paths, const std::optional<std::string>& identifier);
  platform::Array issuedFontFilePathsForIdentifier(const std::string& identifier);
  void forgetClientApplication(const std::optional<std::string>& identifier);
  // Removes the entry when the caller holds the reset entitlement; the
  // reply runs in every case.
  void resetIssuedFontsFor(const std::string& identifier, const platform::ipc::AuditToken& caller,
                           const std::function<void()>& reply);

  // --- Scheduled deletion and asset requests ---
  void setupForScheduledFontDeletion();
  // `stored` runs (on the deletion queue) with true once the paths are in
  // the deletion record on disk, with false when it cannot be written.
  void scheduleFontFilesDeletion(const platform::Array& paths, std::function<void(bool)> stored = {});
  void setFontFilesDeletionTimer(uint64_t delaySeconds);
  void stopFontFilesDeletionTimer();
  void executeScheduledFontFilesDeletion();
  // The delay d in seconds ("deleteDelay", else the build's default).
  uint32_t fontFilesDeletionDelay() const;
  void synchronizeFontAssets(const platform::Array& assetPaths, const platform::ipc::AuditToken& caller,
                             const std::function<void(bool, const std::optional<platform::Dictionary>&)>& reply);

  // --- Accessors ---
  const platform::dispatch::Queue& mainHandlerQueue() const { return fMainHandlerQueue; }
  const platform::dispatch::Queue& scheduledFontDeletionQueue() const { return fScheduledFontDeletionQueue; }
  platform::prefs::Store& preferences() { return fPrefs; }
  Sandbox& sandbox() { return fSandbox; }

  // Writes a preference and synchronizes; false when it could not be stored.
  bool writePreference(const char* key, platform::Value value);
  std::optional<platform::Dictionary> preferenceDictionary(const char* key) const;

  // Seconds of the due margin of scheduled deletions.
  static constexpr double kDeletionDueMargin = 180;

 private:
  GlyphcastDaemon(platform::prefs::Store& prefs, Sandbox& sandbox);
  std::vector<std::shared_ptr<GlyphcastHandler>> fontChangedObservers();
  std::optional<platform::Dictionary> userFontsInfoLocked();
  platform::Dictionary lookupRegisteredAssetCopies(const std::set<std::string>& assetNames);
  void deferWarning(const std::string& identifier, bool forExpiration, std::optional<double> date,
                    const std::string& scheme);
  void replayDeferredWarnings();

  platform::prefs::Store& fPrefs;
  Sandbox& fSandbox;
  const platform::dispatch::Queue fMainHandlerQueue;
  const platform::dispatch::Queue fScheduledFontDeletionQueue;
  const platform::dispatch::Queue fUpdatingUserFontsQueue;
  const platform::dispatch::Queue fListenerQueue;
  const platform::dispatch::Queue fSubscriptionSupportQueue;
  std::shared_ptr<platform::ipc::Listener> fListener;
  std::mutex fConnectionsMutex;
  std::vector<std::weak_ptr<platform::ipc::Connection>> fConnections;  // guarded by fConnectionsMutex

  std::recursive_mutex fUserFontsMutex;
  platform::Dictionary fUserFontsInfo;  // guarded by fUserFontsMutex

  mutable std::mutex fProhibitedMutex;
  platform::Array fFontEnumerationProhibitedInfo;  // guarded by fProhibitedMutex

  std::mutex fCountersMutex;  // read-modify-write of the two counters

  std::mutex fObserversMutex;
  std::vector<std::weak_ptr<GlyphcastHandler>> fObservers;  // guarded by fObserversMutex

  std::shared_ptr<platform::ipc::Listener> fDistributedNotifications;
  std::shared_ptr<platform::ipc::Listener> fSystemNotices;
  std::optional<platform::dispatch::Queue> fFontAssetsMonitorQueue;  // set before its first task
  std::shared_ptr<fileevents::FileEventStream> fFontAssetsStream;     // monitor queue only
  std::mutex fRecordsMutex;  // read-modify-write of "suspended" and "warned"
  std::mutex fDeferredMutex;
  std::optional<platform::Array> fDeferredWarnings;                            // guarded by fDeferredMutex
  std::shared_ptr<homescreen::ApplicationStateMonitor> fApplicationStateMonitor;  // guarded by fDeferredMutex
  std::mutex fDialogMutex;
  std::shared_ptr<MissingFontsDialogHandler> fMissingFontsDialogHandler;  // guarded by fDialogMutex

  // Deletion queue only.
  std::unique_ptr<platform::dispatch::Timer> fScheduledFontDeletionTimer;
  bool fScheduledFontDeletionTimerFired = false;
  uint64_t fTimerGeneration = 0;
};

}  // namespace glyphd
