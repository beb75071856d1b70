#pragma once

#include <memory>

#include "fonts/glyphkeeper/Glyphkeeper.h"
#include "platform/ipc/Connection.h"
#include "platform/prefs/Store.h"

namespace glyphkeeper {

inline constexpr const char* kGlyphkeeperPreferencesDomain = "com.orvane.Glyphcast.glyphkeeper";
inline constexpr const char* kAllowManageFontsEntitlement = "com.orvane.glyphcast.allow-manage-fonts";
inline constexpr const char* kUserFontsEntitlement = "com.orvane.developer.user-fonts";

// The listener delegate of the service: admits clients and exports a
// `GlyphkeeperProtocol` object on each accepted connection.
//
// Admission (from the connection's audit token through the identity
// registry): refused without signing information; admitted with the
// boolean entitlement "com.orvane.glyphcast.allow-manage-fonts", or with
// the signing identifier "com.orvane.Preferences" or "com.orvane.placementd";
// otherwise refused.
//
// Threads: shouldAcceptNewConnection runs on the listener's queue; each
// accepted connection gets its own serial queue, which runs its calls in
// order (Glyphkeeper serialises the state across connections).
class GlyphkeeperServiceDelegate {
 public:
  explicit GlyphkeeperServiceDelegate(platform::prefs::Store& prefs) : fPrefs(prefs) {}

  bool shouldAcceptNewConnection(const std::shared_ptr<platform::ipc::Connection>& connection);
  // The client behind a connection as the per-call checks see it, read now.
  static GlyphkeeperClient clientForConnection(const platform::ipc::Connection& connection);

 private:
  platform::prefs::Store& fPrefs;
};

}  // namespace glyphkeeper
