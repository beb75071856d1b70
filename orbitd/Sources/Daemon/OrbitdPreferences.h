#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/dispatch/Queue.h"

namespace platform::prefs {
class Store;
}
class OrbitdPlatformInfo;

// orbitd's settings: the preferences domain "orbitd" (and the process's own
// domain) over 56 registered defaults, some chosen by hardware number, raised
// when logging or diagnostics preferences ask for it, with the managed-
// preferences file "/Library/Managed Preferences/mobile/orbitd.plist" (under
// the system root) laid over the defaults. A value in a domain beats every
// default, the managed file's included. Domain and managed files that are not
// root-owned, or that are group- or world-writable, are ignored with an
// error line.
//
// Getters read the store at each call, so a domain file changed while the
// daemon runs is seen by the next getter; the registered defaults, the raises
// and the managed file are decided once, when the object is built.
//
// Paths (vendorLogDirectory, protobufLogDirectory, nvStoreFile, nvStorePath)
// are system paths as stored ("/var/db/orbitd/gps_nvstore.bin"); the caller
// resolves them with platform::rootPath.
//
// Threads: instance() builds the singleton once, any thread may make the
// first call. Every getter is const, keeps no state and may be called from
// any queue at any time.
class OrbitdPreferences {
 public:
  // The program the settings serve; the daemon is kOrbitd.
  enum Mode : int32_t {
    kOrbitd = 0,
    kDiagnosticTool = 1,
    kFactoryTest = 2,
    kUnitTests = 3,
    kBurnInTest = 4,
  };

  static constexpr const char* kDomain = "orbitd";
  static constexpr const char* kManagedPreferencesPath = "/Library/Managed Preferences/mobile/orbitd.plist";

  // The process-wide settings, built on the first call with that call's mode
  // (later modes are ignored) on the standard store, the process's platform
  // identity and the managed file under the system root. Never destroyed.
  static OrbitdPreferences* instance(Mode mode = kOrbitd);

  // Settings of their own (tests and tools): adds the domain "orbitd" to
  // `store`, registers the defaults for `platform`, the raises (the internal-
  // build one when `internalBuild`) and `managedFile`, and dumps the
  // settings to the log. `store` and `platform` must outlive the object.
  OrbitdPreferences(Mode mode, platform::prefs::Store& store, const OrbitdPlatformInfo& platform,
                    const std::filesystem::path& managedFile, bool internalBuild);
  OrbitdPreferences(const OrbitdPreferences&) = delete;
  OrbitdPreferences& operator=(const OrbitdPreferences&) = delete;

  Mode mode() const { return fMode; }

  // "ForceDisableOrbitd": true keeps the daemon idle.
  bool forceDisableOrbitd() const;
  // "BigPowerSwitch": power the receiver off after a stop, build lazily.
  bool bigPowerSwitch() const;
  // "BaudRate4M8": the serial transport's fast speed.
  bool baudRate4M8() const;
  // "ForceGnssDeviceLibraryName": a replacement engine library path, used as
  // given (not resolved under the system root). Honoured only for an
  // absolute path to a regular file owned by root (or, in an unprivileged
  // process, by its own user) that is not group- or world-writable; any
  // other non-empty value reads "" with an error line.
  std::string forceGnssDeviceLibraryName() const;
  bool enableMeasurementApi() const;
  bool enableXocalRequests() const;
  bool forceEnableXocalLearning() const;
  // "MaxSchedulerQos": 2 user-interactive, 1 user-initiated, else default.
  platform::dispatch::Qos maxSchedulerQos() const;
  bool enableBasebandReset() const;
  // "LogLevel" and "SecondaryLogLevel" clamped to 0..6.
  int32_t getLogLevel() const;
  int32_t getSecondaryLogLevel() const;
  // "LogMask" and "NmeaMaskOverride", hexadecimal text (optional "0x")
  // read up to the first non-digit; no digits read 0.
  uint64_t getLogMask() const;
  uint64_t nmeaMaskOverride() const;
  // "PvtmTimeOut", seconds.
  int32_t getPvtmTimeOut() const;
  bool vendorLogQA() const;
  bool vendorLogAllToSysLog() const;
  bool vendorLogLz4() const;
  bool vendorLogQuvex() const;
  bool vendorLogZlib() const;
  std::string vendorLogDirectory() const;
  bool vendorLogPrefixWithTimestamp() const;
  // With "VendorLogQA" on, at least 64000, 64000 and 900.
  int32_t vendorLogMaxDirectorySizeMB() const;
  int32_t vendorLogRotationSizeMB() const;
  int32_t vendorLogMaxNumberOfFiles() const;
  float vendorLogRetentionDays() const;
  bool enableProtobufBinaryLog() const;
  std::string protobufLogDirectory() const;
  float protobufLogRetentionDays() const;
  bool enableProtobufTextLog() const;
  bool enableInterfaceTelemetry() const;
  std::string nvStoreFile() const;
  bool verboseNvStore() const;
  int32_t performanceReportIntervalSeconds() const;
  // Bit 0 GPS, 1 GLONASS, 2 BeiDou, 3 Galileo, 4 QZSS, 5 SBAS.
  uint32_t enableConstellationsBitfield() const;
  // The Quillo engine's coexistence word from the eight "EnableCoexBit..."
  // booleans and the three "CoexForce...Filter" integers.
  uint64_t libquilloCoexFlagsBitfield() const;
  // "GroupDelayL1InCAChips", chips.
  double groupDelayL1InCAChips() const;
  // "ThimbrelExpected".
  bool isThimbrelExpected() const;
  // "DatabasePath", else the mode's directory ("/var/db/orbitd/").
  std::string nvStorePath() const;
  // "com.orvane.orbitd" for the daemon.
  std::string bundleName() const;

  // Logs every key the store can see with its value, sorted, in one line:
  // "Pref: <key> = <value>, <key> = <value>, ...".
  void dumpSettingsToLog() const;

 private:
  void registerDefaults(const OrbitdPlatformInfo& platform, bool internalBuild);
  void applyManagedFile(const std::filesystem::path& managedFile);

  bool readBool(const char* key) const;
  int32_t readInt(const char* key) const;
  std::string readString(const char* key) const;
  uint64_t readHex(const char* key) const;
  int32_t withQaFloor(int32_t value, int32_t floor) const;

  platform::prefs::Store& fStore;
  const Mode fMode;
};
