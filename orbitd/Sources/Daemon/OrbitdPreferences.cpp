/*
 * Layers the daemon's settings in a preference store and hands them out through typed getters.
 * Construction registers built-in defaults, raises some of them for test, QA, carry and internal
 * use, lays the managed file on top and logs the outcome. Getters that read a key keep no copy:
 * each call goes back to the store, then saturates, clamps or parses the value where needed. The
 * mode chosen at construction selects a table row of paths and names, which for the programs other
 * than the daemon replace some keys altogether.
 */
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "platform/core/Text.h"
#include "platform/core/TrustedFile.h"
#include "platform/prefs/Store.h"
#include "platform/root/Root.h"

namespace {

// What differs between the programs built on this class. A null directory
// or file means the daemon's row: read the key.
struct ModeRow {
  const char* vendorLogDirectory;
  const char* nvStoreFile;
  const char* nvStorePath;
  const char* bundleName;
};

// Rows are indexed by the numeric value of Mode, so a new mode needs its row at the matching
// position and the bound 4 raised with it. A value outside 0 to 4 gets the daemon's row.
const ModeRow& rowFor(OrbitdPreferences::Mode mode) {
  static const ModeRow kRows[] = {
      {nullptr, nullptr, "/var/db/orbitd/", "com.orvane.orbitd"},
      {"/var/user/Library/Logs/orbitd/tool", "/var/db/orbitd/tool/gps_nvstore.bin", "/var/db/orbitd/tool/",
       "com.orvane.orbitd.tool"},
      {"/var/user/Library/Logs/orbitd/factory", "/var/db/orbitd/factory/gps_nvstore.bin", "/var/db/orbitd/factory/",
       "com.orvane.orbitd.factory"},
      {"/var/tmp/orbitd-tests/logs", "/var/tmp/orbitd-tests/gps_nvstore.bin", "/var/tmp/orbitd-tests/",
       "com.orvane.orbitd.tests"},
      {"/var/user/Library/Logs/orbitd/burnin", "/var/db/orbitd/burnin/gps_nvstore.bin", "/var/db/orbitd/burnin/",
       "com.orvane.orbitd.burnin"},
  };
  const int index = static_cast<int>(mode);
  return kRows[index >= 0 && index <= 4 ? index : 0];
}

// Registered as 32-bit floats, read back as doubles.
double asFloat(float value) { return static_cast<double>(value); }

// Limits instead of truncating: 3000000000 becomes 2147483647, where a plain cast would give a
// negative number.
int32_t saturated(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Hexadecimal text: leading blanks, an optional "0x"/"0X", digits up to the
// first non-digit; saturates rather than wrapping.
uint64_t scanHex(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // The prefix is skipped only when a hex digit follows it. "0x1F" gives 31, while a bare "0x" is
  // read as the digit 0 and stops at the x. Text without a leading digit, such as "-1", gives 0.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() &&
      std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
    i += 2;
  }
  uint64_t value = 0;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    const char c = text[i];
    const uint64_t digit = c <= '9' ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    // Shifting by four bits would lose the top digit once the value exceeds 2^60 - 1. Sixteen f's
    // therefore still fit exactly, and a 17th significant digit returns the maximum; leading zeros
    // do not count.
    if (value > (std::numeric_limits<uint64_t>::max() >> 4)) return std::numeric_limits<uint64_t>::max();
    value = (value << 4) | digit;
  }
  return value;
}

// Why an engine library path may not be loaded by a root daemon, or "".
std::string libraryPathProblem(const std::string& path) {
  if (path.empty() || path.front() != '/') return "not an absolute path";
  // The path comes from a setting and may name anything: O_NONBLOCK keeps a FIFO without a writer
  // from hanging the open, O_NOCTTY keeps a terminal from becoming the controlling one, and
  // O_CLOEXEC keeps the descriptor out of executed programs.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::string("open: ") + std::strerror(errno);
  std::string problem = platform::trustProblem(fd);
  ::close(fd);
  return problem;
}

}  // namespace

OrbitdPreferences* OrbitdPreferences::instance(Mode mode) {
  static OrbitdPreferences* const shared = [mode] {
    // This call forces nothing, so a caller that wants a forced hardware number must call
    // OrbitdPlatformInfo::instance() with it before the first use of the preferences. The mode is
    // likewise taken from the first call only.
    const OrbitdPlatformInfo* platform = OrbitdPlatformInfo::instance();
    return new OrbitdPreferences(mode, platform::prefs::Store::standard(), *platform,
                                 platform::rootPath(kManagedPreferencesPath),
                                 platform::system::deviceIdentity().internalBuild);
  }();
  return shared;
}

OrbitdPreferences::OrbitdPreferences(Mode mode, platform::prefs::Store& store, const OrbitdPlatformInfo& platform,
                                     const std::filesystem::path& managedFile, bool internalBuild)
    : fStore(store), fMode(mode) {
  // The order matters. registerDefaults() already reads switches such as VendorLogQA, so the suite
  // has to be added first; the managed file follows so that its values also replace raised
  // defaults; the dump comes last to show the final state.
  fStore.addSuite(kDomain);
  registerDefaults(platform, internalBuild);
  applyManagedFile(managedFile);
  dumpSettingsToLog();
}

void OrbitdPreferences::registerDefaults(const OrbitdPlatformInfo& platform, bool internalBuild) {
  const int32_t hardware = platform.fHardware;
  const bool quilloSerial = OrbitdPlatformInfo::isQuilloSerialGroup(hardware);
  const bool quilloPcie = OrbitdPlatformInfo::isQuilloPcieGroup(hardware);
  // Hardware 25 (serial) gets -7.149, 32 (PCIe) gets 0.036 and the Tarnik family 0. The value is
  // rounded to float first, so the default is not exactly the decimal written here.
  const double groupDelay = quilloSerial ? asFloat(-7.149f) : quilloPcie ? asFloat(0.036f) : 0.0;
  const std::string allOnes(16, 'f');  // the all-ones 64-bit mask in hex

  fStore.registerDefaults(platform::Dictionary{
      {"ForceDisableOrbitd", false},
      {"BigPowerSwitch", quilloSerial},
      {"BaudRate4M8", quilloSerial},
      {"ForceGnssDeviceLibraryName", ""},
      {"EnableMeasurementApi", true},
      {"EnableXocalRequests", true},
      {"ForceEnableXocalLearning", false},
      {"MaxSchedulerQos", 1},
      {"EnableBasebandReset", quilloPcie},
      {"LogLevel", 0},
      {"SecondaryLogLevel", 0},
      {"LogMask", allOnes},
      {"PvtmTimeOut", 30},
      {"NmeaMaskOverride", "0x0"},
      {"VendorLogQA", false},
      {"VendorLogRestrictedCarry", false},
      {"VendorLogAllToSysLog", fMode == kFactoryTest},
      {"VendorLogForceCustomer", false},
      {"VendorLogLz4", true},
      {"VendorLogQuvex", false},
      {"VendorLogZlib", false},
      {"VendorLogDirectory", "/var/user/Library/Logs/orbitd"},
      {"VendorLogPrefixWithTimestamp", false},
      {"VendorLogMaxDirectorySizeMB", 150},
      {"VendorLogRotationSizeMB", 60},
      {"VendorLogMaxNumberOfFiles", 200},
      {"VendorLogRetentionDays", asFloat(3.0f)},
      {"EnableProtobufBinaryLog", false},
      {"ProtobufLogDirectory", "/var/user/Library/Logs/orbitd"},
      {"ProtobufLogRetentionDays", asFloat(0.5f)},
      {"EnableProtobufTextLog", false},
      {"EnableInterfaceTelemetry", false},
      {"NvStoreFile", "/var/db/orbitd/gps_nvstore.bin"},
      {"VerboseNvStore", false},
      {"PerformanceReportIntervalSeconds", 30},
      {"RecoveryTestCase", 0},
      {"GenericTestCase", 0},
      {"EnableGps", true},
      {"EnableQzss", true},
      {"EnableGlonass", true},
      {"EnableGalileo", true},
      {"EnableBeidou", quilloPcie},
      {"EnableSbas", true},
      {"EnableCoexBitEnhancedFreqAsst", true},
      {"EnableCoexBitCdmaFineTimeAsst", true},
      {"EnableCoexBitBlankingGpsL1", true},
      {"EnableCoexBitBlankingGloL1", false},
      {"EnableCoexBitBlankingBdsB1I", false},
      {"CoexForceGpsL1Filter", 0},
      {"CoexForceGloL1Filter", 0},
      {"CoexForceB1IFilter", 0},
      {"EnableCoexBitStaticSpur", true},
      {"EnableCoexBitDynamicNotch", false},
      {"EnableCoexBitJammer", true},
      {"GroupDelayL1InCAChips", groupDelay},
      {"ThimbrelExpected", platform.expectedToHaveThimbrel()},
  });

  // Raised defaults: the first matching set only, judged on the domains and
  // the defaults above (the managed file is not applied yet).
  if (readBool("VendorLogForceCustomer")) return;
  // The mode is tested before the switches because VendorLogAllToSysLog defaults to true in the
  // factory test and would match the next branch too. Factory and burn-in runs thus turn LZ4 off
  // and leave the default of EnableProtobufBinaryLog at false.
  if (fMode == kFactoryTest || fMode == kBurnInTest) {
    fStore.registerDefaults(platform::Dictionary{
        {"LogLevel", 6},
        {"VendorLogMaxDirectorySizeMB", 64000},
        {"VendorLogRotationSizeMB", 64000},
        {"VendorLogMaxNumberOfFiles", 900},
        {"VendorLogLz4", false},
    });
  } else if (readBool("VendorLogQA") || readBool("VendorLogAllToSysLog")) {
    // LogLevel 6 is the highest that getLogLevel() returns. For VendorLogQA the three size and
    // count limits are enforced again on reading, by withQaFloor(); VendorLogAllToSysLog has these
    // defaults alone.
    fStore.registerDefaults(platform::Dictionary{
        {"LogLevel", 6},
        {"VendorLogMaxDirectorySizeMB", 64000},
        {"VendorLogRotationSizeMB", 64000},
        {"VendorLogMaxNumberOfFiles", 900},
        {"EnableProtobufBinaryLog", true},
        {"ProtobufLogRetentionDays", asFloat(3.0f)},
        {"EnableInterfaceTelemetry", true},
    });
  } else if (readBool("VendorLogRestrictedCarry")) {
    // Only the directory limit grows, from 150 to 500; the rotation size and the file count keep
    // the defaults of 60 and 200.
    fStore.registerDefaults(platform::Dictionary{
        {"LogLevel", 6},
        {"EnableInterfaceTelemetry", true},
        {"EnableProtobufBinaryLog", true},
        {"VendorLogMaxDirectorySizeMB", 500},
    });
  } else if (internalBuild) {
    fStore.registerDefaults(platform::Dictionary{
        {"LogLevel", 5},
        {"EnableInterfaceTelemetry", true},
        {"EnableProtobufBinaryLog", true},
    });
  }
}

// A VendorLogQA set only in this file comes too late to select a raised set, so LogLevel is not
// raised by it; withQaFloor() does see it, because it reads the switch at each call. Without a
// usable file the earlier defaults stand and the log shows "(null)".
void OrbitdPreferences::applyManagedFile(const std::filesystem::path& managedFile) {
  // Registers the file's dictionary over the defaults; a file that fails
  // the trust check is not read (the store logs why).
  const std::optional<platform::Dictionary> managed = fStore.registerDefaultsFromFile(managedFile);
  const std::string shown = managed ? platform::describe(platform::Value(*managed)) : "(null)";
  orbitd::log::general().notice("orbitd_plistpath: %@ defaults %@", managedFile.c_str(), shown.c_str());
  if (managed) orbitd::log::general().notice("Configure defaults from the orbitd.plist on the device");
}

bool OrbitdPreferences::readBool(const char* key) const { return fStore.boolValue(key); }

int32_t OrbitdPreferences::readInt(const char* key) const { return saturated(fStore.integerValue(key)); }

// An absent key and an empty text look the same here; nvStorePath() asks the store directly
// because it must tell them apart.
std::string OrbitdPreferences::readString(const char* key) const { return fStore.stringValue(key).value_or(""); }

uint64_t OrbitdPreferences::readHex(const char* key) const {
  const std::optional<std::string> text = fStore.stringValue(key);
  return text ? scanHex(*text) : 0;
}

// The floor only raises: with QA on and a floor of 64000, 150 becomes 64000 and 70000 stays. With
// QA off the value passes unchanged, however small.
int32_t OrbitdPreferences::withQaFloor(int32_t value, int32_t floor) const {
  return readBool("VendorLogQA") ? std::max(value, floor) : value;
}

bool OrbitdPreferences::forceDisableOrbitd() const { return readBool("ForceDisableOrbitd"); }
bool OrbitdPreferences::bigPowerSwitch() const { return readBool("BigPowerSwitch"); }
bool OrbitdPreferences::baudRate4M8() const { return readBool("BaudRate4M8"); }

std::string OrbitdPreferences::forceGnssDeviceLibraryName() const {
  std::string path = readString("ForceGnssDeviceLibraryName");
  // Empty is the built-in default and means no forced library. A refused path below also returns
  // empty, so for the caller only the error line separates the two cases.
  if (path.empty()) return path;
  // The daemon runs as root and loads this library: only a file that no
  // one but root can have put there or changed is acceptable.
  const std::string problem = libraryPathProblem(path);
  if (!problem.empty()) {
    orbitd::log::general().error("Pref,ForceGnssDeviceLibraryName,ignored,%{public}s,%{public}s", path.c_str(),
                         problem.c_str());
    return {};
  }
  return path;
}

bool OrbitdPreferences::enableMeasurementApi() const { return readBool("EnableMeasurementApi"); }
bool OrbitdPreferences::enableXocalRequests() const { return readBool("EnableXocalRequests"); }
bool OrbitdPreferences::forceEnableXocalLearning() const { return readBool("ForceEnableXocalLearning"); }

platform::dispatch::Qos OrbitdPreferences::maxSchedulerQos() const {
  // The built-in default 1 gives UserInitiated; 0, negative numbers and anything above 2 fall to
  // the default class.
  switch (readInt("MaxSchedulerQos")) {
    case 2:
      orbitd::log::general().info("Pref,maxSchedulerQos,UserInteractive");
      return platform::dispatch::Qos::kUserInteractive;
    case 1:
      orbitd::log::general().info("Pref,maxSchedulerQos,UserInitiated");
      return platform::dispatch::Qos::kUserInitiated;
    default:
      orbitd::log::general().info("Pref,maxSchedulerQos,Default");
      return platform::dispatch::Qos::kDefault;
  }
}

bool OrbitdPreferences::enableBasebandReset() const { return readBool("EnableBasebandReset"); }

// Saturation in readInt() comes before the clamp, so a stored 4294967296 ends as 6; truncation to
// 32 bits would have made it 0.
int32_t OrbitdPreferences::getLogLevel() const { return std::clamp(readInt("LogLevel"), 0, 6); }
int32_t OrbitdPreferences::getSecondaryLogLevel() const { return std::clamp(readInt("SecondaryLogLevel"), 0, 6); }

uint64_t OrbitdPreferences::getLogMask() const {
  // The built-in default of sixteen f's reads back as all 64 bits set; text that does not start
  // with a hex number gives 0.
  const uint64_t mask = readHex("LogMask");
  orbitd::log::general().debug("Pref: kLogMask = 0x%llx", static_cast<unsigned long long>(mask));
  return mask;
}

uint64_t OrbitdPreferences::nmeaMaskOverride() const {
  const uint64_t mask = readHex("NmeaMaskOverride");
  orbitd::log::general().debug("Pref: kNmeaMaskOverride = 0x%llx", static_cast<unsigned long long>(mask));
  return mask;
}

int32_t OrbitdPreferences::getPvtmTimeOut() const {
  const int32_t seconds = readInt("PvtmTimeOut");
  orbitd::log::general().debug("Pref: kPvtmTimeOut = %d", seconds);
  return seconds;
}

bool OrbitdPreferences::vendorLogQA() const { return readBool("VendorLogQA"); }
bool OrbitdPreferences::vendorLogAllToSysLog() const { return readBool("VendorLogAllToSysLog"); }
bool OrbitdPreferences::vendorLogLz4() const { return readBool("VendorLogLz4"); }
bool OrbitdPreferences::vendorLogQuvex() const { return readBool("VendorLogQuvex"); }
bool OrbitdPreferences::vendorLogZlib() const { return readBool("VendorLogZlib"); }

std::string OrbitdPreferences::vendorLogDirectory() const {
  // Outside the daemon's row the key is not consulted, so neither a stored setting nor the managed
  // file can move these logs.
  const char* fixed = rowFor(fMode).vendorLogDirectory;
  return fixed != nullptr ? fixed : readString("VendorLogDirectory");
}

bool OrbitdPreferences::vendorLogPrefixWithTimestamp() const {
  return fMode == kUnitTests ? false : readBool("VendorLogPrefixWithTimestamp");
}

int32_t OrbitdPreferences::vendorLogMaxDirectorySizeMB() const {
  return withQaFloor(readInt("VendorLogMaxDirectorySizeMB"), 64000);
}

int32_t OrbitdPreferences::vendorLogRotationSizeMB() const {
  // Returned before the floor is applied, so in unit tests VendorLogQA does not change the
  // rotation size, though it still raises the directory size and the file count.
  if (fMode == kUnitTests) return 2000;
  return withQaFloor(readInt("VendorLogRotationSizeMB"), 64000);
}

int32_t OrbitdPreferences::vendorLogMaxNumberOfFiles() const {
  return withQaFloor(readInt("VendorLogMaxNumberOfFiles"), 900);
}

float OrbitdPreferences::vendorLogRetentionDays() const { return fStore.floatValue("VendorLogRetentionDays"); }
bool OrbitdPreferences::enableProtobufBinaryLog() const { return readBool("EnableProtobufBinaryLog"); }
std::string OrbitdPreferences::protobufLogDirectory() const { return readString("ProtobufLogDirectory"); }
float OrbitdPreferences::protobufLogRetentionDays() const { return fStore.floatValue("ProtobufLogRetentionDays"); }
bool OrbitdPreferences::enableProtobufTextLog() const { return readBool("EnableProtobufTextLog"); }
bool OrbitdPreferences::enableInterfaceTelemetry() const { return readBool("EnableInterfaceTelemetry"); }

std::string OrbitdPreferences::nvStoreFile() const {
  const char* fixed = rowFor(fMode).nvStoreFile;
  return fixed != nullptr ? fixed : readString("NvStoreFile");
}

bool OrbitdPreferences::verboseNvStore() const { return readBool("VerboseNvStore"); }

int32_t OrbitdPreferences::performanceReportIntervalSeconds() const {
  // Zero and negative numbers are passed on as they are; the value is only limited to 32 bits.
  return readInt("PerformanceReportIntervalSeconds");
}

uint32_t OrbitdPreferences::enableConstellationsBitfield() const {
  // Bit order is GPS, GLONASS, BeiDou, Galileo, QZSS, SBAS from bit 0 up. With the built-in
  // defaults the result is 0x3F on the Quillo PCIe group and 0x3B elsewhere, as BeiDou (bit 2) is
  // then off.
  uint32_t mask = 0;
  if (readBool("EnableGps")) mask |= 1u << 0;
  if (readBool("EnableGlonass")) mask |= 1u << 1;
  if (readBool("EnableBeidou")) mask |= 1u << 2;
  if (readBool("EnableGalileo")) mask |= 1u << 3;
  if (readBool("EnableQzss")) mask |= 1u << 4;
  if (readBool("EnableSbas")) mask |= 1u << 5;
  return mask;
}

// Each key is read once into a local, so the log line and the word are made from the same values.
// The built-in defaults give 0xFF92D: bits 0, 2, 3, 5 and 8 from the switches, bits 11 to 19 from
// the three unforced filters. Bits 1, 6 and 7 are not used here.
uint64_t OrbitdPreferences::libquilloCoexFlagsBitfield() const {
  const bool enhancedFreq = readBool("EnableCoexBitEnhancedFreqAsst");
  const bool cdmaFineTime = readBool("EnableCoexBitCdmaFineTimeAsst");
  const bool blankingGps = readBool("EnableCoexBitBlankingGpsL1");
  const bool blankingGlo = readBool("EnableCoexBitBlankingGloL1");
  const bool blankingBds = readBool("EnableCoexBitBlankingBdsB1I");
  const int32_t gpsFilter = readInt("CoexForceGpsL1Filter");
  const int32_t gloFilter = readInt("CoexForceGloL1Filter");
  const int32_t b1iFilter = readInt("CoexForceB1IFilter");
  const bool staticSpur = readBool("EnableCoexBitStaticSpur");
  const bool dynamicNotch = readBool("EnableCoexBitDynamicNotch");
  const bool jammer = readBool("EnableCoexBitJammer");
  orbitd::log::general().info(
      "#coex,eFA,%{public}d,FTA,%{public}d,blankingGPS/GLO/B1I,%{public}d,%{public}d,%{public}d,"
      "forceFilterGPS/GLO/B1I,%{public}d,%{public}d,%{public}d,enableSpurStatic,%{public}d,"
      "enableSpurDynamic,%{public}d,enableJammer,%{public}d",
      enhancedFreq, cdmaFineTime, blankingGps, blankingGlo, blankingBds, gpsFilter, gloFilter, b1iFilter, staticSpur,
      dynamicNotch, jammer);

  auto bit = [](int n) { return uint64_t{1} << n; };
  uint64_t word = 0;
  if (cdmaFineTime) word |= bit(0);
  if (enhancedFreq) word |= bit(2);
  if (staticSpur) word |= bit(3);
  if (dynamicNotch) word |= bit(4);
  if (jammer) word |= bit(5);
  if (blankingGps) word |= bit(8);
  if (blankingGlo) word |= bit(9);
  if (blankingBds) word |= bit(10);
  // A filter forced to one choice sets its bit alone; any other value
  // leaves the engine all choices.
  word |= gpsFilter >= 1 && gpsFilter <= 4 ? bit(10 + gpsFilter) : bit(11) | bit(12) | bit(13) | bit(14);
  // Choices count from 1, so the offset is one below the first bit of the group: 2 sets bit 16
  // alone, while 0 or 3 sets both 15 and 16. The next line works the same way from bit 17.
  word |= gloFilter >= 1 && gloFilter <= 2 ? bit(14 + gloFilter) : bit(15) | bit(16);
  word |= b1iFilter >= 1 && b1iFilter <= 3 ? bit(16 + b1iFilter) : bit(17) | bit(18) | bit(19);
  // Bit 20 tells that some filter setting is non-zero. It does not look at the range: a GPS filter
  // of 7 leaves bits 11 to 14 all set and still sets bit 20.
  if (gpsFilter != 0 || gloFilter != 0 || b1iFilter != 0) word |= bit(20);
  return word;
}

double OrbitdPreferences::groupDelayL1InCAChips() const { return fStore.doubleValue("GroupDelayL1InCAChips"); }
bool OrbitdPreferences::isThimbrelExpected() const { return readBool("ThimbrelExpected"); }

std::string OrbitdPreferences::nvStorePath() const {
  // DatabasePath has no built-in default on purpose of this test: its absence selects the row's
  // path. When present it wins in each mode, even if empty, unlike NvStoreFile, which counts only
  // in the daemon's row.
  const std::optional<std::string> path = fStore.stringValue("DatabasePath");
  return path ? *path : rowFor(fMode).nvStorePath;
}

std::string OrbitdPreferences::bundleName() const { return rowFor(fMode).bundleName; }

void OrbitdPreferences::dumpSettingsToLog() const {
  const platform::Dictionary all = fStore.dictionaryRepresentation();
  std::vector<const platform::Dictionary::Entry*> entries;
  entries.reserve(all.size());
  // The pointers refer into the local dictionary, which must stay alive and unchanged until the
  // text is built.
  for (const auto& entry : all) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  // One line for all of them ("Pref: A = 1, B = 2"): at every start and
  // session a line per key buried the log in dozens of lines.
  std::string text;
  for (const auto* entry : entries) {
    const std::string& key = entry->first;
    // None of the getters reads these three keys, so they are left out of the line.
    if (key == "OrvaneLanguages" || key == "QNLanguages" || key == "QNInterfaceStyle") continue;
    // The test is on the text and not on the position, because the first entries may have been
    // skipped.
    if (!text.empty()) text += ", ";
    text += key + " = " + platform::describe(entry->second);
  }
  orbitd::log::general().info("Pref: %@", text.c_str());
}
