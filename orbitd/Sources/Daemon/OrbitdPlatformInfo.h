#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system/DeviceIdentity.h"

class OrbitdPreferences;

// The receiver platform the daemon runs on: the hardware number, decided
// once per process, and the families and groups every hardware-dependent
// choice tests.
//
//   Tarnik-2 group      1, 2, 4, 15-19, 29    Tarnik family
//   Tarnik-3/6 group    5-12, 36, 37, 40      Tarnik family
//   Tarnik-6 group      13, 14                Tarnik family
//   Quillo serial group 20-28, 39             Quillo family
//   Quillo PCIe group   30-35, 38             Quillo family
//
// The daemon serves IPC only on 1-40 except 3 (isServed); 0 is an unknown
// device. The number comes from the platform's device identity file
// ("BoardNumber") unless forced by the first instance() call.
//
// Threads: instance(), isPhone() and every other method may be called from
// any thread; the object is immutable once built, and isPhone() computes its
// answer once under its own guard.
class OrbitdPlatformInfo {
 public:
  enum Hardware : int32_t {
    kHardwareUnknown = 0,
    kHardwareMax = 40,
  };

  // The process-wide platform identity, built on the first call: a non-zero
  // `forced` then sets the number without identification; 0 identifies the
  // device. Later arguments are ignored. Never destroyed.
  static OrbitdPlatformInfo* instance(Hardware forced = kHardwareUnknown);

  // A platform identity of its own (tests and tools): a non-zero `forced`
  // sets the number, 0 identifies the device from `identity`, or from the
  // platform's device identity when it is nullopt (which also answers
  // isPhone()). Logs and checks as instance() does.
  explicit OrbitdPlatformInfo(Hardware forced,
                              std::optional<platform::system::DeviceIdentity> identity = std::nullopt);
  OrbitdPlatformInfo(const OrbitdPlatformInfo&) = delete;
  OrbitdPlatformInfo& operator=(const OrbitdPlatformInfo&) = delete;

  // The hardware number, fixed for the life of the object.
  const Hardware fHardware;
  Hardware hardware() const { return fHardware; }

  // The receiver engine library for the hardware, resolved under the system
  // root ("<root>/usr/lib/libquillo.so"), or "" with a fault line when the
  // hardware has none. For the Tarnik-3/6 group it reads the preference
  // "ThimbrelExpected" at each call, from OrbitdPreferences::instance() or
  // from `preferences`.
  std::string vendorDynlibFullPathName() const;
  std::string vendorDynlibFullPathName(const OrbitdPreferences& preferences) const;

  // True on the Quillo family of a phone: the default of "ThimbrelExpected".
  bool expectedToHaveThimbrel() const;
  // Whether the device class is "Halvin"; computed on the first call.
  bool isPhone() const;

  // The sets of the table above, for any number and for this platform.
  static bool isServed(int32_t hardware);
  static bool isTarnikFamily(int32_t hardware);
  static bool isQuilloFamily(int32_t hardware);
  static bool isTarnik2Group(int32_t hardware);
  static bool isTarnik36Group(int32_t hardware);
  static bool isTarnik6Group(int32_t hardware);
  static bool isQuilloSerialGroup(int32_t hardware);
  static bool isQuilloPcieGroup(int32_t hardware);
  bool isServed() const { return isServed(fHardware); }
  bool isTarnikFamily() const { return isTarnikFamily(fHardware); }
  bool isQuilloFamily() const { return isQuilloFamily(fHardware); }
  bool isTarnik2Group() const { return isTarnik2Group(fHardware); }
  bool isTarnik36Group() const { return isTarnik36Group(fHardware); }
  bool isTarnik6Group() const { return isTarnik6Group(fHardware); }
  bool isQuilloSerialGroup() const { return isQuilloSerialGroup(fHardware); }
  bool isQuilloPcieGroup() const { return isQuilloPcieGroup(fHardware); }

 private:
  // `preferences` null: the process's preferences, read only when needed.
  std::string vendorDynlibPath(const OrbitdPreferences* preferences) const;
  const platform::system::DeviceIdentity& identity() const;

  const std::optional<platform::system::DeviceIdentity> fIdentity;
  mutable std::once_flag fPhoneOnce;
  mutable bool fIsPhone = false;
};
