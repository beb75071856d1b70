#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "platform/fontframework/FontError.h"
#include "platform/ipc/Interface.h"

// The client class of the font installation service
// ("com.orvane.Glyphcast.glyphkeeper").
//
// zyphlinkInterface() describes `GlyphkeeperProtocol` (its 22 methods, their
// argument and reply types); the service exports it and this class calls
// it. Every class method sends the protocol method of the same name and
// returns once the reply has arrived: results come back directly. When the
// service cannot be reached or refuses the connection, the call logs the
// error and returns the empty result given at each method.
//
// Errors travel as FontError values (dictionaries); URLs as file-URL
// strings; dates as date values.
//
// Threads: any thread; calls share one connection and may overlap.
namespace platform::fonts {

inline constexpr const char* kGlyphkeeperServiceName = "com.orvane.Glyphcast.glyphkeeper";

struct FontChangeReply {
  bool replied = false;   // false: the service was unreachable
  Array errors;           // FontError values
  std::optional<Dictionary> changes;  // path -> cache-info entry or {}
};

class OZGlyphkeeper {
 public:
  static const platform::ipc::Interface& zyphlinkInterface();

  // 1, 2
  static FontChangeReply installFonts(const Array& fontInfos, const std::string& identifier, bool enabled);
  static FontChangeReply uninstallFonts(const Array& fontInfos, const std::string& identifier);
  // 3 (nullopt when refused or unreachable); 4, 5 (empty when refused).
  // An absent identifier is sent as null.
  static std::optional<Array> registeredFontsInfoForIdentifier(const std::optional<std::string>& identifier,
                                                               bool enabled);
  static Array registeredFontsForIdentifier(const std::optional<std::string>& identifier, bool enabled);
  static Array registeredFamiliesForIdentifier(const std::optional<std::string>& identifier, bool enabled);
  // 6: nullopt on full success.
  static std::optional<FontError> unregisterAndRemoveFontFilesForIdentifier(const std::string& identifier);
  // 7: the platform's errors, or nullopt.
  static std::optional<Array> enableOrDisablePersistentURLs(const Array& urls, bool enabled);
  // 8 .. 20
  static Array knownFontProviders();
  static std::optional<Dictionary> userFontsInfo();
  static std::optional<Dictionary> profileFontsInfo();
  static std::optional<std::string> identifierFromDirectoryName(const std::string& name);
  static std::string directoryNameFromIdentifier(const std::string& identifier);
  static bool synchronizeFontProviders();
  static double secondsSinceLastAccessed(const std::string& identifier);
  static std::optional<Dictionary> fontProvidersSubscriptionSupportInfoAndFontFamiliesInstalled(
      uint64_t* installed, uint64_t* removed, uint64_t* profileFonts);
  static std::optional<Dictionary> resumeSuspendedFontFiles();
  static void suspendFontProvider(const std::string& identifier);
  static Array suspendedFontProviders();
  static bool synchronizeFontAssets();
  static bool synchronizeProfileFonts();
  // 21, 22: one-way.
  static void reset();
  static void removeAllUserFonts();

  // The generic form: sends `method` and returns the reply's arguments, or
  // nullopt when the call failed (logged). For one-way methods an empty
  // list once sent.
  static std::optional<platform::ipc::Arguments> call(const std::string& method, platform::ipc::Arguments arguments);
};

}  // namespace platform::fonts
