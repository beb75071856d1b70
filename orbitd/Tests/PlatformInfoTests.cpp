#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Tests/TempDirectory.h"
#include "platform/log/Log.h"
#include "platform/prefs/Store.h"
#include "platform/root/Root.h"

namespace {

using Hardware = OrbitdPlatformInfo::Hardware;

platform::system::DeviceIdentity device(int32_t number, const char* deviceClass) {
  platform::system::DeviceIdentity identity;
  identity.hardwareNumber = number;
  identity.deviceClass = deviceClass;
  identity.productType = 0x2004;
  return identity;
}

// Preferences over a private store, for the engine choice that reads
// "ThimbrelExpected".
struct ThimbrelPreferences {
  ThimbrelPreferences(const OrbitdPlatformInfo& platform, bool thimbrel)
      : store("orbitd-platform-tests", dir / "prefs"),
        preferences(OrbitdPreferences::kOrbitd, store, platform, dir / "managed.plist", false) {
    store.setValue("ThimbrelExpected", thimbrel);
  }
  TempDirectory dir;
  platform::prefs::Store store;
  OrbitdPreferences preferences;
};

TEST(PlatformInfo, EngineLibraryAndFlagsAcrossTheFamilies) {
  struct Case {
    int32_t hardware;
    bool thimbrel;  // the preference, for the Tarnik-3/6 group
    const char* library;
    bool tarnik, quillo, served;
  };
  const std::vector<Case> cases = {
      {1, false, "/usr/lib/libtarnik2.so", true, false, true},
      {4, false, "/usr/lib/libtarnik2.so", true, false, true},
      {29, false, "/usr/lib/libtarnik2.so", true, false, true},
      {5, false, "/usr/lib/libtarnik3.so", true, false, true},
      {12, true, "/usr/lib/libtarnik6.so", true, false, true},
      {40, false, "/usr/lib/libtarnik3.so", true, false, true},
      {40, true, "/usr/lib/libtarnik6.so", true, false, true},
      {13, false, "/usr/lib/libtarnik6.so", true, false, true},
      {14, true, "/usr/lib/libtarnik6.so", true, false, true},
      {20, false, "/usr/lib/libquillo.so", false, true, true},
      {39, false, "/usr/lib/libquillo.so", false, true, true},
      {31, false, "/usr/lib/libquillo.so", false, true, true},
      {38, false, "/usr/lib/libquillo.so", false, true, true},
      {3, false, "", false, false, false},
      {0, false, "", false, false, false},
      {41, false, "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hardware);
    OrbitdPlatformInfo info(static_cast<Hardware>(c.hardware), device(0, "Halvin"));
    ThimbrelPreferences prefs(info, c.thimbrel);
    platform::log::Capture capture;
    const std::string expected = *c.library == '\0' ? "" : platform::rootPath(c.library).string();
    EXPECT_EQ(info.vendorDynlibFullPathName(prefs.preferences), expected);
    EXPECT_EQ(capture.contains("PlatformInfo,unknown vendorDynlibFullPathName"), *c.library == '\0');
    EXPECT_EQ(info.isTarnikFamily(), c.tarnik);
    EXPECT_EQ(info.isQuilloFamily(), c.quillo);
    EXPECT_EQ(info.isServed(), c.served);
  }
}

TEST(PlatformInfo, GroupsPartitionTheKnownNumbers) {
  for (int32_t h = 0; h <= 45; ++h) {
    SCOPED_TRACE(h);
    const int groups = OrbitdPlatformInfo::isTarnik2Group(h) + OrbitdPlatformInfo::isTarnik36Group(h) +
                       OrbitdPlatformInfo::isTarnik6Group(h) + OrbitdPlatformInfo::isQuilloSerialGroup(h) +
                       OrbitdPlatformInfo::isQuilloPcieGroup(h);
    EXPECT_EQ(groups, OrbitdPlatformInfo::isServed(h) ? 1 : 0);
    EXPECT_FALSE(OrbitdPlatformInfo::isTarnikFamily(h) && OrbitdPlatformInfo::isQuilloFamily(h));
  }
}

TEST(PlatformInfo, ThimbrelNeedsTheQuilloFamilyOnAPhone) {
  struct Case {
    int32_t hardware;
    const char* deviceClass;
    bool phone, thimbrel;
  };
  const std::vector<Case> cases = {
      {33, "Halvin", true, true},
      {22, "Halvin", true, true},
      {33, "Tabrel", false, false},
      {33, "", false, false},
      {7, "Halvin", true, false},
      {0, "Halvin", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hardware);
    OrbitdPlatformInfo info(static_cast<Hardware>(c.hardware == 0 ? 0 : c.hardware), device(0, c.deviceClass));
    EXPECT_EQ(info.isPhone(), c.phone);
    EXPECT_EQ(info.expectedToHaveThimbrel(), c.thimbrel);
  }
}

TEST(PlatformInfo, ForcedNumberSkipsIdentification) {
  platform::log::Capture capture;
  OrbitdPlatformInfo info(static_cast<Hardware>(29), device(7, "Halvin"));
  EXPECT_EQ(info.fHardware, 29);
  EXPECT_FALSE(capture.contains("Product type detected"));
  EXPECT_TRUE(capture.contains("OrbitdPlatformInfo,hardware,29"));
}

TEST(PlatformInfo, IdentificationFromTheDeviceIdentity) {
  struct Case {
    int32_t identityNumber;
    int32_t hardware;
    bool unknownLine, noVendorLibLine;
  };
  const std::vector<Case> cases = {
      {31, 31, false, false},
      {3, 3, false, true},
      {0, 0, true, true},
      {57, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identityNumber);
    platform::log::Capture capture;
    OrbitdPlatformInfo info(OrbitdPlatformInfo::kHardwareUnknown, device(c.identityNumber, "Halvin"));
    EXPECT_EQ(info.fHardware, c.hardware);
    EXPECT_EQ(capture.contains("OrbitdPlatformInfo,Unknown or unsupported hardware,2004"), c.unknownLine);
    EXPECT_EQ(capture.contains("OrbitdPlatformInfo,invoked on platform that does not have a supported vendor lib"),
              c.noVendorLibLine);
    EXPECT_TRUE(capture.contains("PlatformInfo,Product type detected," + std::to_string(c.hardware) + ",isInternal,0"));
  }
}

}  // namespace
