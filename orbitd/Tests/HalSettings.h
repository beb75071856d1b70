#pragma once

#include <filesystem>
#include <memory>

#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Tests/TempDirectory.h"
#include "platform/core/Value.h"
#include "platform/prefs/Store.h"

// The platform identity of one hardware number (a phone unless told
// otherwise) and orbitd's preferences over a private store in a temporary
// directory, for handing to the hardware services under test.
class HalSettings {
 public:
  explicit HalSettings(int32_t hardware, bool phone = true) {
    platform::system::DeviceIdentity identity;
    identity.hardwareNumber = hardware;
    identity.deviceClass = phone ? "Halvin" : "Tablet";
    fPlatform = std::make_unique<OrbitdPlatformInfo>(static_cast<OrbitdPlatformInfo::Hardware>(hardware), identity);
    fStore = std::make_unique<platform::prefs::Store>("orbitd-hal-tests", fDirectory / "prefs");
    fPreferences = std::make_unique<OrbitdPreferences>(OrbitdPreferences::kOrbitd, *fStore, *fPlatform,
                                                       fDirectory / "managed.plist", false);
  }

  // Writes a setting into the store's application domain.
  void set(const char* key, const platform::Value& value) { fStore->setValue(key, value); }

  const OrbitdPlatformInfo& platform() const { return *fPlatform; }
  const OrbitdPreferences& preferences() const { return *fPreferences; }
  const TempDirectory& directory() const { return fDirectory; }

 private:
  TempDirectory fDirectory;
  std::unique_ptr<OrbitdPlatformInfo> fPlatform;
  std::unique_ptr<platform::prefs::Store> fStore;
  std::unique_ptr<OrbitdPreferences> fPreferences;
};
