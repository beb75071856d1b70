#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/fontframework/FontError.h"
#include "platform/ipc/PeerIdentity.h"
#include "platform/prefs/Store.h"

namespace glyphkeeper {

// What the service knows of the client behind the current call, read from
// the connection's audit token (GlyphkeeperServiceDelegate) or made up by
// tests.
struct GlyphkeeperClient {
  bool hasSigningInformation = false;
  std::string signingIdentifier;
  // The value of "com.orvane.developer.user-fonts", when the client has it.
  std::optional<platform::Value> userFontsEntitlement;
  // The client may act for any provider (see the service delegate).
  bool fullAccess = false;
  // The client process, whose rights install sources are read with; all
  // zero for a caller in this process.
  platform::ipc::AuditToken auditToken;
};

struct FontChanges {
  platform::Array errors;  // FontError values of FontProviderErrorDomain
  std::optional<platform::Dictionary> changes;  // path -> cache entry or {}
};

struct SubscriptionReport {
  std::optional<platform::Dictionary> providers;  // nullopt: none accepted
  uint64_t installed = 0;
  uint64_t removed = 0;
  uint64_t profileFonts = 0;
};

// The exported object of one accepted connection: the methods of
// `GlyphkeeperProtocol` and the provider records behind them.
//
// It keeps no state of its own: everything lives in the preferences domain
// (`prefs`), the user-font folders, the registration records and the
// platform's cache info. Replies are the methods' return values.
//
// Threads: the service calls a connection's object on that connection's
// queue; objects of several connections run at the same time. Every
// protocol method holds one process-wide state lock for its whole run, so
// state-changing operations never interleave (two installs for one provider
// lose nothing); the update bracket's depth counter lives under that lock.
class Glyphkeeper {
 public:
  Glyphkeeper(platform::prefs::Store& prefs, GlyphkeeperClient client);

  // --- GlyphkeeperProtocol (numbered as in the protocol) ---
  FontChanges installFonts(const platform::Array& fontInfos, const std::optional<std::string>& identifier,
                           bool enabled);                                                     // 1
  FontChanges uninstallFonts(const platform::Array& fontInfos, const std::optional<std::string>& identifier);  // 2
  std::optional<platform::Array> registeredFontsInfoForIdentifier(const std::optional<std::string>& identifier,
                                                                  bool enabled);               // 3
  platform::Array registeredFontsForIdentifier(const std::optional<std::string>& identifier, bool enabled);     // 4
  platform::Array registeredFamiliesForIdentifier(const std::optional<std::string>& identifier, bool enabled);  // 5
  std::optional<platform::fonts::FontError> unregisterAndRemoveFontFilesForIdentifier(
      const std::optional<std::string>& identifier);                                          // 6
  std::optional<platform::Array> enableOrDisablePersistentURLs(const platform::Array& urls, bool enabled);  // 7
  std::optional<platform::Array> knownFontProviders();                                        // 8
  std::optional<platform::Dictionary> userFontsInfo();                                        // 9
  std::optional<platform::Dictionary> profileFontsInfo();                                     // 10
  std::optional<std::string> identifierFromDirectoryName(const std::string& name);            // 11
  std::string directoryNameFromIdentifier(const std::optional<std::string>& identifier);      // 12
  bool synchronizeFontProviders();                                                           // 13
  double secondsSinceLastAccessed(const std::string& identifier);                            // 14
  SubscriptionReport fontProvidersSubscriptionSupportInfo();                                 // 15
  std::optional<platform::Dictionary> resumeSuspendedFontFiles();                            // 16
  void suspendFontProvider(const std::string& identifier);                                   // 17
  platform::Array suspendedFontProviders();                                                  // 18
  bool synchronizeFontAssets();                                                              // 19
  bool synchronizeProfileFonts();                                                            // 20
  void reset();                                                                              // 21
  void removeAllUserFonts();                                                                 // 22 (_removeAllUserFonts)

  // --- Per-call checks ---
  bool currentConnectionHasFontProviderEntitlement(std::string* signingIdentifier) const;
  bool currentConnectionHasFullAccessEntitlement() const { return fClient.fullAccess; }

  // --- Provider records (internal; callers hold the state lock) ---
  bool isKnownFontProvider(const std::string& identifier) const;
  std::optional<platform::Array> knownFontProviderIdentifiers() const;
  // The provider folder (absolute path, no trailing "/"); the user-fonts
  // directory for no identifier. Makes the identifier known.
  std::string FontProviderDirectoryURL(const std::optional<std::string>& identifier);
  std::optional<std::string> FontProviderIdentifierForDirectoryName(const std::string& name) const;
  void forgetFontProvider(const std::string& identifier);
  void recordLastAccessTime(const std::string& identifier);
  double lastAccessedTime(const std::string& identifier) const;  // seconds since 2001
  std::optional<platform::Dictionary> suspendedFontProvidersInfo() const;
  std::vector<std::string> fontFilesForFontProvider(const std::string& identifier, bool suspended);
  void resumeFontProvider(const std::string& identifier);
  void resumeSuspendedFontsForFontProvider(const std::string& identifier);
  uint64_t countProfileFonts() const;
  void recordInstalledFontFamiliesCount(int64_t count);
  void recordUninstalledFontFamiliesCount(int64_t count);
  void retriveInstalledFontFamilies(uint64_t* installed, uint64_t* removed);

  // --- Cache info and helpers ---
  std::optional<platform::Dictionary> fontsCacheInfoFor(bool profile) const;
  std::optional<platform::Dictionary> vjFontUserFontsCacheInfo() const { return fontsCacheInfoFor(false); }
  std::optional<platform::Dictionary> vjFontProfileFontsCacheInfo() const { return fontsCacheInfoFor(true); }
  // Runs `work` in the update bracket (see GlyphcastDaemonManager).
  void updateUserInstalledFonts(const std::function<void()>& work);
  static std::set<std::string> fontNamesFromFontInfoDict(const platform::Value& entry);
  static std::set<std::string> familyNamesFromFontInfoDict(const platform::Value& entry);
  static std::set<std::string> filePathsFromFileURLs(const platform::Array& urls);
  static std::set<std::string> familyNamesForFilePaths(const std::optional<std::set<std::string>>& paths,
                                                       const platform::Dictionary& cacheInfo);
  platform::Value errorForVJError(const platform::Value& record, const platform::Array& paramIndexes) const;

  // --- Crash safety ---
  // Font files that were unregistered but that glyphd has not stored for
  // deletion yet, kept under "pendingDeletion" (array of paths) until it
  // has: entered before a request that removed them is answered.
  void recordPendingDeletions(const std::vector<std::string>& paths);
  // Takes paths out again (files that stayed registered after all).
  void withdrawPendingDeletions(const std::vector<std::string>& paths);
  // Hands the pending deletions to glyphd, waiting a bounded time for its
  // answer; those it stored leave the record. Call it holding neither the
  // state lock nor the update lock: operations ask for it through
  // internal::deliverAfterLock, so it runs after every bracketed operation
  // (glyphd's next call after a restart brings them over) and at start.
  // Only one thread delivers at a time; another returns at once.
  void deliverPendingDeletions();
  // At start, before the first client: removes half-written ".partial."
  // files, sets aside a registration record that cannot be read (renamed
  // "<record>.unreadable", its folder's fonts left alone), registers the
  // recorded files again when the user-font table is missing, undoes
  // installs that were cut off before their record was written (journal
  // "installing"), unregisters registered files that no record names, drops
  // record entries whose file is not registered, hands files that are
  // neither recorded nor registered to glyphd, and delivers the pending
  // deletions. Nothing is judged by a table or record it could not read.
  void reconcileAtStart();

  // Largest font file an install copies (the source must be a regular file).
  static constexpr uint64_t kMaxInstallFileBytes = 128u << 20;

 private:
  std::optional<platform::Dictionary> preferenceDictionary(const char* key) const;
  bool writePreference(const char* key, platform::Value value);
  // The install journal "installing": destinations an install is about to
  // create, cleared once its record is written or its files are undone.
  void writeInstallJournal(const std::vector<std::string>& paths);
  void deliverPendingDeletionsOnce();
  bool mayActFor(const std::string& identifier) const;
  std::optional<platform::Array> registeredFontsInfo(const std::optional<std::string>& identifier, bool enabled,
                                                     bool recordLastAccess);

  platform::prefs::Store& fPrefs;
  GlyphkeeperClient fClient;
};

}  // namespace glyphkeeper
