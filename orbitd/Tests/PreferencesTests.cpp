/*
 * Checks what the orbitd preferences return for a given hardware number, mode and set of files on
 * disk. The fixture writes property lists into a temporary directory and builds a platform, a
 * store and the preferences over them; the tests then compare getters and captured log lines with
 * tables of expected values. A managed file has to be written before build(), and a log capture
 * has to be open before the call whose messages it checks. The last test leaves the fixture aside
 * and exercises the process-wide instances, which keep the state of their first call.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Tests/TempDirectory.h"
#include "platform/core/PropertyList.h"
#include "platform/log/Log.h"
#include "platform/prefs/Domains.h"
#include "platform/prefs/Store.h"

namespace {

using platform::Dictionary;
using Mode = OrbitdPreferences::Mode;

// A private store and managed file in a temporary directory, and the
// preferences built over them for one hardware number.
class Preferences : public testing::Test {
 protected:
  std::filesystem::path prefsDir() const { return dir / "prefs"; }
  std::filesystem::path managedFile() const { return dir / "Managed Preferences" / "orbitd.plist"; }

  // Writes a domain file ("orbitd" by default) with the given mode bits.
  std::filesystem::path writeDomain(const Dictionary& values, const char* domain = "orbitd", mode_t mode = 0644) {
    // An existing directory is no error here, so a test can write the same domain repeatedly. Each
    // write replaces the file whole: keys left out of the new dictionary are gone, which the table
    // tests rely on between rows.
    std::filesystem::create_directories(prefsDir());
    const auto file = platform::prefs::domainFile(prefsDir(), domain);
    // The writer returns an error text; an empty one means success.
    EXPECT_EQ(platform::writePropertyList(file, platform::Value(values), {mode, {}}), "");
    return file;
  }
  void writeManaged(const Dictionary& values, mode_t mode = 0644) {
    std::filesystem::create_directories(managedFile().parent_path());
    EXPECT_EQ(platform::writePropertyList(managedFile(), platform::Value(values), {mode, {}}), "");
  }

  // Replaces all three objects and returns the new preferences. A reference from an earlier call
  // dangles afterwards, so a test has to finish with it before building again. The hardware number
  // is a plain integer, cast here, so that tables can list bare numbers.
  OrbitdPreferences& build(int32_t hardware, Mode mode = OrbitdPreferences::kOrbitd, bool internalBuild = false) {
    platform::system::DeviceIdentity identity;
    identity.deviceClass = "Halvin";
    fPlatform = std::make_unique<OrbitdPlatformInfo>(static_cast<OrbitdPlatformInfo::Hardware>(hardware), identity);
    fStore = std::make_unique<platform::prefs::Store>("orbitd-tests", prefsDir());
    fPreferences = std::make_unique<OrbitdPreferences>(mode, *fStore, *fPlatform, managedFile(), internalBuild);
    return *fPreferences;
  }

  // Members are destroyed in reverse order: the preferences go first, then the store and platform
  // they were built on, and the directory with the files last. Keep this order when adding
  // members.
  TempDirectory dir;
  std::unique_ptr<OrbitdPlatformInfo> fPlatform;
  std::unique_ptr<platform::prefs::Store> fStore;
  std::unique_ptr<OrbitdPreferences> fPreferences;
};

// No file is written, so the getters can only return built-in defaults.
TEST_F(Preferences, DefaultsByHardware) {
  struct Case {
    int32_t hardware;
    bool bigPowerSwitch, baudRate, basebandReset;
    uint32_t constellations;
    // Compared exactly, so the expected values are floats widened to double:
    // static_cast<double>(0.036f) is not the same number as the double literal 0.036.
    double groupDelay;
  };
  // The bitfields 63 (111111 in binary) and 59 (111011) differ only in bit 2, the one that
  // EnableBeidou clears in a later test.
  const std::vector<Case> cases = {
      {31, false, false, true, 63, static_cast<double>(0.036f)},
      {22, true, true, false, 59, static_cast<double>(-7.149f)},
      {29, false, false, false, 59, 0.0},
  };
  // Bits 0, 2, 3, 5 and 8, plus nine consecutive bits from 11 to 19 (0x1FF has nine ones). Bit 20
  // stays clear because no filter is forced, as in the 0,0,0 row of CoexistenceFilters.
  constexpr uint64_t kDefaultCoex = (1u << 0) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 8) | (0x1FFull << 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hardware);
    OrbitdPreferences& prefs = build(c.hardware);
    EXPECT_EQ(prefs.bigPowerSwitch(), c.bigPowerSwitch);
    EXPECT_EQ(prefs.baudRate4M8(), c.baudRate);
    EXPECT_EQ(prefs.enableBasebandReset(), c.basebandReset);
    EXPECT_EQ(prefs.enableConstellationsBitfield(), c.constellations);
    EXPECT_EQ(prefs.libquilloCoexFlagsBitfield(), kDefaultCoex);
    EXPECT_EQ(prefs.groupDelayL1InCAChips(), c.groupDelay);
    EXPECT_EQ(prefs.isThimbrelExpected(), OrbitdPlatformInfo::isQuilloFamily(c.hardware));
    // The rest do not depend on the hardware.
    EXPECT_FALSE(prefs.forceDisableOrbitd());
    EXPECT_EQ(prefs.forceGnssDeviceLibraryName(), "");
    EXPECT_TRUE(prefs.enableMeasurementApi());
    EXPECT_TRUE(prefs.enableXocalRequests());
    EXPECT_EQ(prefs.maxSchedulerQos(), platform::dispatch::Qos::kUserInitiated);
    EXPECT_EQ(prefs.getLogLevel(), 0);
    // All 64 bits set. The default is kept as the hexadecimal string that the dump test finds, and
    // the getter converts it.
    EXPECT_EQ(prefs.getLogMask(), 18446744073709551615ull);
    EXPECT_EQ(prefs.nmeaMaskOverride(), 0u);
    EXPECT_EQ(prefs.getPvtmTimeOut(), 30);
    EXPECT_TRUE(prefs.vendorLogLz4());
    EXPECT_FALSE(prefs.vendorLogAllToSysLog());
    EXPECT_EQ(prefs.vendorLogDirectory(), "/var/user/Library/Logs/orbitd");
    EXPECT_EQ(prefs.vendorLogMaxDirectorySizeMB(), 150);
    EXPECT_EQ(prefs.vendorLogRotationSizeMB(), 60);
    EXPECT_EQ(prefs.vendorLogMaxNumberOfFiles(), 200);
    EXPECT_FLOAT_EQ(prefs.vendorLogRetentionDays(), 3.0f);
    EXPECT_FLOAT_EQ(prefs.protobufLogRetentionDays(), 0.5f);
    EXPECT_FALSE(prefs.enableProtobufBinaryLog());
    EXPECT_FALSE(prefs.enableInterfaceTelemetry());
    EXPECT_EQ(prefs.nvStoreFile(), "/var/db/orbitd/gps_nvstore.bin");
    EXPECT_EQ(prefs.nvStorePath(), "/var/db/orbitd/");
    EXPECT_EQ(prefs.bundleName(), "com.orvane.orbitd");
    EXPECT_EQ(prefs.performanceReportIntervalSeconds(), 30);
  }
  // Widening a float to double loses nothing, so narrowing the result again has to give back
  // exactly the same float.
  EXPECT_EQ(static_cast<float>(build(22).groupDelayL1InCAChips()), -7.149f);
}

// Covers getters that convert the stored value instead of returning it as it is: levels are
// clamped, masks are parsed from hexadecimal text, and the scheduler class is mapped from a
// number.
TEST_F(Preferences, ConvertingGetters) {
  struct Case {
    const char* name;
    Dictionary domain;
    int32_t logLevel, secondaryLogLevel;
    uint64_t logMask, nmeaMask;
    platform::dispatch::Qos qos;
  };
  using Q = platform::dispatch::Qos;
  // Levels are held within 0 to 6, so 9 and 7 become 6 and -3 becomes 0. Hexadecimal parsing skips
  // leading blanks, takes 0x or 0X and stops at the first other character: "12zz" gives 0x12 and
  // "zz" gives 0. A LogMask of the wrong type also gives 0, whereas an absent one gives all ones.
  // The numbers 0 and 3 both map to kDefault, which differs from the kUserInitiated of an absent
  // key.
  const std::vector<Case> cases = {
      {"clamped high", {{"LogLevel", 9}, {"SecondaryLogLevel", 7}}, 6, 6, ~0ull, 0, Q::kUserInitiated},
      {"clamped low", {{"LogLevel", -3}, {"SecondaryLogLevel", 4}}, 0, 4, ~0ull, 0, Q::kUserInitiated},
      {"hex with prefix", {{"LogMask", "0x00ff"}, {"NmeaMaskOverride", "  0X236"}}, 0, 0, 255, 0x236, Q::kUserInitiated},
      {"hex garbage", {{"LogMask", "zz"}, {"NmeaMaskOverride", "12zz"}}, 0, 0, 0, 0x12, Q::kUserInitiated},
      {"hex not a string", {{"LogMask", true}}, 0, 0, 0, 0, Q::kUserInitiated},
      {"qos 2", {{"MaxSchedulerQos", 2}}, 0, 0, ~0ull, 0, Q::kUserInteractive},
      {"qos 3", {{"MaxSchedulerQos", 3}}, 0, 0, ~0ull, 0, Q::kDefault},
      {"qos 0", {{"MaxSchedulerQos", 0}}, 0, 0, ~0ull, 0, Q::kDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeDomain(c.domain);
    OrbitdPreferences& prefs = build(31);
    EXPECT_EQ(prefs.getLogLevel(), c.logLevel);
    EXPECT_EQ(prefs.getSecondaryLogLevel(), c.secondaryLogLevel);
    EXPECT_EQ(prefs.getLogMask(), c.logMask);
    EXPECT_EQ(prefs.nmeaMaskOverride(), c.nmeaMask);
    EXPECT_EQ(prefs.maxSchedulerQos(), c.qos);
  }
}

// Three small numbers select bits in one word: GPS owns bits 11 to 14, GLONASS 15 and 16, B1I 17
// to 19, and bit 20 tells that at least one number was not 0.
TEST_F(Preferences, CoexistenceFilters) {
  struct Case {
    int gps, glo, b1i;
    uint64_t filterBits;  // bits 11-20
  };
  // The one is shifted as a 64-bit value, so any bit of the word can be named without overflowing
  // an int.
  auto bits = [](std::initializer_list<int> list) {
    uint64_t word = 0;
    for (int b : list) word |= uint64_t{1} << b;
    return word;
  };
  // A number n within its group's range picks the n-th bit of the group: 1,2,3 gives 11, 16 and
  // 19. Zero leaves all bits of the group set. So do the out-of-range 5 and -1, but these still
  // set bit 20.
  const std::vector<Case> cases = {
      {0, 0, 0, bits({11, 12, 13, 14, 15, 16, 17, 18, 19})},
      {5, 0, 0, bits({11, 12, 13, 14, 15, 16, 17, 18, 19, 20})},
      {0, -1, 0, bits({11, 12, 13, 14, 15, 16, 17, 18, 19, 20})},
      {1, 2, 3, bits({11, 16, 19, 20})},
      {4, 1, 1, bits({14, 15, 17, 20})},
  };
  const uint64_t filterMask = bits({11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gps) + "," + std::to_string(c.glo) + "," + std::to_string(c.b1i));
    // The two switches are on in each row. Compared with the default word they add bits 4 and 10,
    // which the check outside the filter mask expects.
    writeDomain({{"CoexForceGpsL1Filter", c.gps}, {"CoexForceGloL1Filter", c.glo}, {"CoexForceB1IFilter", c.b1i},
                 {"EnableCoexBitDynamicNotch", true}, {"EnableCoexBitBlankingBdsB1I", true}});
    OrbitdPreferences& prefs = build(31);
    // Opened after build() because the line of interest is logged by the getter itself.
    platform::log::Capture capture;
    const uint64_t word = prefs.libquilloCoexFlagsBitfield();
    EXPECT_EQ(word & filterMask, c.filterBits);
    EXPECT_EQ(word & ~filterMask, bits({0, 2, 3, 4, 5, 8, 10}));
    // The log shows the numbers as configured, so 5 and -1 appear unchanged even though they
    // select no single bit.
    EXPECT_TRUE(capture.contains("#coex,eFA,1,FTA,1,blankingGPS/GLO/B1I,1,0,1,forceFilterGPS/GLO/B1I," +
                                 std::to_string(c.gps) + "," + std::to_string(c.glo) + "," + std::to_string(c.b1i) +
                                 ",enableSpurStatic,1,enableSpurDynamic,1,enableJammer,1"));
  }
}

// Two separate mechanisms meet here. A raise changes the defaults for log level, binary log and
// telemetry; a floor lifts the size and file limits, even over a configured value.
TEST_F(Preferences, RaisedDefaults) {
  struct Case {
    const char* name;
    Dictionary domain;
    Dictionary managed;
    bool internalBuild;
    int32_t logLevel;
    bool binaryLog, telemetry;
    int32_t maxDirectoryMB, rotationMB, files;
  };
  // A configured rotation of 10 comes out as 64000 because of the floor. VendorLogForceCustomer
  // cancels the raise but not the floors. A QA key in the managed file triggers the floors alone,
  // while the same key in the domain triggers both. Restricted carry raises, yet moves just the
  // directory limit, from 150 to 500. An internal build raises the level to 5, and QA wins over it
  // with 6.
  const std::vector<Case> cases = {
      {"none", {}, {}, false, 0, false, false, 150, 60, 200},
      {"QA in the domain, rotation 10 floored",
       {{"VendorLogQA", true}, {"VendorLogRotationSizeMB", 10}}, {}, false, 6, true, true, 64000, 64000, 900},
      {"all to syslog", {{"VendorLogAllToSysLog", true}}, {}, false, 6, true, true, 64000, 64000, 900},
      {"force customer keeps defaults, floors still apply",
       {{"VendorLogForceCustomer", true}, {"VendorLogQA", true}}, {}, false, 0, false, false, 64000, 64000, 900},
      {"QA only in the managed file: floors, no raise", {}, {{"VendorLogQA", true}}, false, 0, false, false, 64000,
       64000, 900},
      {"restricted carry", {{"VendorLogRestrictedCarry", true}}, {}, false, 6, true, true, 500, 60, 200},
      {"internal build", {}, {}, true, 5, true, true, 150, 60, 200},
      {"QA beats internal build", {{"VendorLogQA", true}}, {}, true, 6, true, true, 64000, 64000, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeDomain(c.domain);
    // Written even when empty, to overwrite the managed file of the row before; otherwise its
    // VendorLogQA would still lift the limits in the rows that follow.
    writeManaged(c.managed);
    OrbitdPreferences& prefs = build(31, OrbitdPreferences::kOrbitd, c.internalBuild);
    EXPECT_EQ(prefs.getLogLevel(), c.logLevel);
    EXPECT_EQ(prefs.enableProtobufBinaryLog(), c.binaryLog);
    EXPECT_EQ(prefs.enableInterfaceTelemetry(), c.telemetry);
    EXPECT_EQ(prefs.vendorLogMaxDirectorySizeMB(), c.maxDirectoryMB);
    EXPECT_EQ(prefs.vendorLogRotationSizeMB(), c.rotationMB);
    EXPECT_EQ(prefs.vendorLogMaxNumberOfFiles(), c.files);
  }
}

TEST_F(Preferences, ManagedFileBeatsDefaultsAndTheDomainBeatsIt) {
  writeManaged({{"LogLevel", 2}, {"EnableBeidou", false}});
  // The managed file is loaded while the preferences are being built, so the capture has to exist
  // first.
  platform::log::Capture capture;
  OrbitdPreferences& managed = build(31);
  EXPECT_TRUE(capture.contains("orbitd_plistpath: "));
  EXPECT_TRUE(capture.contains("Configure defaults from the orbitd.plist on the device"));
  EXPECT_EQ(managed.getLogLevel(), 2);
  // EnableBeidou set to false takes bit 2 out of the default 63, and 63 - 4 = 59.
  EXPECT_EQ(managed.enableConstellationsBitfield(), 59u);

  // The managed file with level 2 is still in place, so the 4 shows that the domain takes
  // precedence.
  writeDomain({{"LogLevel", 4}});
  EXPECT_EQ(build(31).getLogLevel(), 4);
}

// The path is logged whether or not the file exists; the second message appears only once defaults
// were taken from it.
TEST_F(Preferences, MissingManagedFileIsNoError) {
  platform::log::Capture capture;
  build(31);
  EXPECT_TRUE(capture.contains("orbitd_plistpath: "));
  EXPECT_FALSE(capture.contains("Configure defaults from the orbitd.plist on the device"));
}

// The same preferences object is used throughout: the getters notice a changed file without a
// rebuild.
TEST_F(Preferences, DomainReplacedOnDiskIsSeenByTheNextGetter) {
  writeDomain({{"PvtmTimeOut", 12}});
  OrbitdPreferences& prefs = build(31);
  EXPECT_EQ(prefs.getPvtmTimeOut(), 12);
  writeDomain({{"PvtmTimeOut", 45}, {"ForceDisableOrbitd", true}});
  EXPECT_EQ(prefs.getPvtmTimeOut(), 45);
  EXPECT_TRUE(prefs.forceDisableOrbitd());
  // With the file gone the getter returns to the default 30 and does not hold on to the 45 it read
  // last.
  std::filesystem::remove(platform::prefs::domainFile(prefsDir(), "orbitd"));
  EXPECT_EQ(prefs.getPvtmTimeOut(), 30);
}

TEST_F(Preferences, UntrustedFilesAreIgnored) {
  // The two modes differ on purpose: 0666 lets group and others write, 0620 the group alone.
  // Either is enough for the file to be ignored.
  writeDomain({{"LogLevel", 4}}, "orbitd", 0666);
  writeManaged({{"PvtmTimeOut", 99}}, 0620);
  platform::log::Capture capture;
  OrbitdPreferences& prefs = build(31);
  EXPECT_EQ(prefs.getLogLevel(), 0);
  EXPECT_EQ(prefs.getPvtmTimeOut(), 30);
  EXPECT_FALSE(capture.contains("Configure defaults from the orbitd.plist on the device"));
  // Two files are turned down, so two warnings are the minimum; repeats are allowed.
  EXPECT_GE(capture.count("writable by group or others"), 2u);
}

TEST_F(Preferences, ForcedEngineLibraryMustBeTrusted) {
  // The content is no loadable library, so an accepted path shows that the getter checks the file
  // without opening it as one.
  const auto trusted = dir.write("engines/libtest.so", "ELF");
  const auto writable = dir.write("engines/libwritable.so", "ELF");
  ::chmod(writable.c_str(), 0666);
  struct Case {
    std::string value;
    std::string expected;
  };
  // The first row is accepted. Each of the others breaks one condition: a bare name, a relative
  // path, a file that others may write, a missing file and a directory.
  const std::vector<Case> cases = {
      {trusted.string(), trusted.string()},
      {"libtest.so", ""},
      {"engines/libtest.so", ""},
      {writable.string(), ""},
      {(dir / "engines/missing.so").string(), ""},
      {dir.path().string(), ""},  // not a regular file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    writeDomain({{"ForceGnssDeviceLibraryName", c.value}});
    OrbitdPreferences& prefs = build(31);
    platform::log::Capture capture;
    EXPECT_EQ(prefs.forceGnssDeviceLibraryName(), c.expected);
    // The message has to appear exactly when the value is turned down, so an accepted path must
    // not log it.
    EXPECT_EQ(capture.contains("Pref,ForceGnssDeviceLibraryName,ignored,"), c.expected.empty());
  }
}

// The mode alone changes defaults here, as no domain is written until the last block.
TEST_F(Preferences, ModeRows) {
  OrbitdPreferences& tests = build(31, OrbitdPreferences::kUnitTests);
  EXPECT_EQ(tests.mode(), OrbitdPreferences::kUnitTests);
  EXPECT_EQ(tests.vendorLogRotationSizeMB(), 2000);
  EXPECT_FALSE(tests.vendorLogPrefixWithTimestamp());
  // Only the difference from the daemon's own path and name is checked, not the values the test
  // mode uses instead.
  EXPECT_NE(tests.nvStoreFile(), "/var/db/orbitd/gps_nvstore.bin");
  EXPECT_NE(tests.bundleName(), "com.orvane.orbitd");

  OrbitdPreferences& factory = build(31, OrbitdPreferences::kFactoryTest);
  EXPECT_TRUE(factory.vendorLogAllToSysLog());
  // The mode lifts the level to 6 as the domain key VendorLogAllToSysLog does, but unlike that key
  // it leaves the binary log off.
  EXPECT_EQ(factory.getLogLevel(), 6);
  EXPECT_FALSE(factory.vendorLogLz4());
  EXPECT_FALSE(factory.enableProtobufBinaryLog());  // raise 1, not raise 2

  writeDomain({{"DatabasePath", "/data/engine/"}, {"VendorLogPrefixWithTimestamp", true}});
  OrbitdPreferences& daemon = build(31);
  EXPECT_EQ(daemon.nvStorePath(), "/data/engine/");
  EXPECT_TRUE(daemon.vendorLogPrefixWithTimestamp());
}

TEST_F(Preferences, DumpIsSortedAndSkipsGlobalKeys) {
  // All three keys sit in the global domain, yet Aardvark is expected in the dump: keys are left
  // out by name, not because of the domain they come from.
  writeDomain({{"OrvaneLanguages", "en"}, {"QNInterfaceStyle", "Dark"}, {"Aardvark", 1}}, "global");
  writeDomain({{"LogLevel", 3}});
  // This setting is shared by the whole process, so it is saved and put back right after build(),
  // before an assertion can leave the test early.
  const bool wasShown = platform::log::privateDataEnabled();
  platform::log::setPrivateDataEnabled(true);
  platform::log::Capture capture;
  build(31);
  platform::log::setPrivateDataEnabled(wasShown);
  // One line, "Pref: <key> = <value>, ...", every key of the store's view.
  std::vector<std::string> lines;
  for (const std::string& message : capture.messages()) {
    if (message.rfind("Pref: ", 0) == 0) lines.push_back(message);
  }
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  size_t pairs = 0;
  // Counts the pairs by their separator and steps over its three characters each time.
  for (size_t at = line.find(" = "); at != std::string::npos; at = line.find(" = ", at + 3)) ++pairs;
  EXPECT_GE(pairs, 57u);
  // Sorted: these three keys appear in this order.
  const size_t aardvark = line.find(" Aardvark = "), level = line.find(", LogLevel = 3, "),
               mask = line.find(", LogMask = \"ffffffffffffffff\"");
  // These have to be assertions: npos is the largest size_t, so a missing LogMask would otherwise
  // pass the order check below.
  ASSERT_NE(aardvark, std::string::npos) << line;
  ASSERT_NE(level, std::string::npos) << line;
  ASSERT_NE(mask, std::string::npos) << line;
  EXPECT_LT(aardvark, level);
  EXPECT_LT(level, mask);
  EXPECT_FALSE(capture.contains("OrvaneLanguages"));
  EXPECT_FALSE(capture.contains("QNInterfaceStyle"));
}

// Both instances are created by their first call and ignore the arguments of later ones. The root
// variable and device file therefore have to be in place first, and an earlier call to either
// instance() in the same process would break this test.
TEST(PreferencesSingleton, FirstCallDecidesModeAndPlatform) {
  TempDirectory root;
  ::setenv("LUMARO_ROOT", root.path().c_str(), 1);
  root.write("etc/lumaro/device.json", R"({"BoardNumber": 22, "DeviceClass": "Halvin"})");
  ::chmod((root / "etc/lumaro/device.json").c_str(), 0644);

  // Called without a hardware number, so the 22 has to come from BoardNumber in the device file.
  OrbitdPlatformInfo* platform = OrbitdPlatformInfo::instance();
  EXPECT_EQ(platform->fHardware, 22);
  EXPECT_EQ(OrbitdPlatformInfo::instance(static_cast<OrbitdPlatformInfo::Hardware>(29)), platform);
  EXPECT_EQ(platform->fHardware, 22);
  EXPECT_EQ(platform->vendorDynlibFullPathName(), (root / "usr/lib/libquillo.so").string());

  OrbitdPreferences* prefs = OrbitdPreferences::instance(OrbitdPreferences::kUnitTests);
  EXPECT_EQ(OrbitdPreferences::instance(OrbitdPreferences::kOrbitd), prefs);
  EXPECT_EQ(prefs->mode(), OrbitdPreferences::kUnitTests);
  // True is the default for hardware 22 and false the one for 29, so this also shows that the
  // preferences were built on the platform instance above.
  EXPECT_TRUE(prefs->bigPowerSwitch());
  EXPECT_TRUE(prefs->isThimbrelExpected());
  ::unsetenv("LUMARO_ROOT");
}

}  // namespace
