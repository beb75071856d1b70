#include "orbitd/Sources/Daemon/NmeaLogging.h"

#include <map>
#include <mutex>
#include <string_view>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "platform/system/DeviceIdentity.h"

namespace {

// The table's level column; kInfoOrDefault is default on internal builds
// with diagnostics and info elsewhere.
enum class Level { kDefault, kInfo, kDebug, kInfoOrDefault };

struct Row {
  bool isPublic;
  Level level;
};

// Addresses and container kinds ("PFPEX:KFB,", "PGLOR:FIX") with their
// classification; every other sentence is private at debug level.
const std::map<std::string_view, Row>& table() {
  static const std::map<std::string_view, Row> rows = [] {
    std::map<std::string_view, Row> map;
    auto add = [&map](std::initializer_list<std::string_view> keys, Row row) {
      for (std::string_view key : keys) map.emplace(key, row);
    };
    add({"PASCD", "PDBGA", "PDBGC", "PDBGE", "PDBGF", "PDBGI", "PDBGM", "PDBGO", "PDBGS", "PDBGT", "PDBGV", "PDBGX",
         "PDBGY", "PQME1", "PQME2", "PQME4", "PQPDS", "PQPE1", "PQPE3", "PFPEX:AGW1", "PFPEX:AGW2", "PFPEX:CCHA",
         "PFPEX:CLKW", "PFPEX:EPOC", "PFPEX:KFDE", "PFPEX:KFMA", "PFPEX:KFMC", "PFPEX:KFPO", "PFPEX:POSW",
         "PGLOR:AGC", "PGLOR:CTX", "PGLOR:HLA", "PGLOR:STA"},
        {true, Level::kDefault});
    add({"PDXC1", "PDXCD", "PDXCL", "PDXIC", "PDXLC", "PDXLL", "PFPEX:CCH_", "PFPEX:DEM,", "PFPEX:FPEN",
         "PFPEX:KFB,", "PFPEX:KFP1", "PFPEX:KFP2", "PFPEX:KFST", "PFPEX:KFX,", "PFPEX:MAP,", "PFPEX:MOTC",
         "PFPEX:POS,", "PFPEX:SOLN"},
        {true, Level::kInfo});
    add({"GPHDT", "GPVTG", "PAACD", "PAGCD", "PDPGT", "PDPMC", "PDPMT", "PDPTM", "PQGSA", "PQME3", "PQME5",
         "PGLOR:FIN", "PGLOR:FIX", "PGLOR:GLO", "PGLOR:NEW", "PGLOR:NVM", "PGLOR:PFA", "PGLOR:PFM", "PGLOR:PWR",
         "PGLOR:RID", "PGLOR:SIO", "PGLOR:UNC"},
        {true, Level::kDebug});
    add({"GAGSV", "GLGSV", "GNGSA", "GPGSA", "GPGSV", "GPRMC", "GQGSV", "PQXFI", "PGLOR:SAT", "PGLOR:SVC"},
        {false, Level::kInfoOrDefault});
    // The rest ("GAGSA", "GNGNS", "GPGGA", ..., "PGLOR:LSQ", other kinds)
    // are private at debug level.
    return map;
  }();
  return rows;
}

const NmeaLogging::Context& processContext() {
  static NmeaLogging::Context context;
  static std::once_flag once;
  std::call_once(once, [] {
    context.familyLetter = NmeaLogging::familyLetter(OrbitdPlatformInfo::instance()->hardware());
    context.internalDiagnostics = platform::system::deviceIdentity().internalBuild;
  });
  return context;
}

}  // namespace

char NmeaLogging::familyLetter(int32_t hardware) {
  if (OrbitdPlatformInfo::isTarnikFamily(hardware)) return 'f';
  if (OrbitdPlatformInfo::isQuilloFamily(hardware)) return 'k';
  return 'u';
}

void NmeaLogging::stripLineEnds(std::string& sentence) {
  for (int i = 0; i < 8 && !sentence.empty() && (sentence.back() == '\n' || sentence.back() == '\r'); ++i) {
    sentence.pop_back();
  }
}

NmeaLogging::Classification NmeaLogging::classify(const std::string& sentence, bool internalDiagnostics) {
  Classification result;  // private, debug
  if (sentence.size() < 6) return result;
  const std::string address = sentence.substr(1, 5);
  std::string key = address;
  if (address == "PFPEX" && sentence.size() > 10) {
    key = address + ":" + sentence.substr(7, 4);
  } else if (address == "PGLOR" && sentence.size() > 12) {
    key = address + ":" + sentence.substr(sentence[9] == ',' ? 10 : 9, 3);
  }
  auto found = table().find(key);
  if (found == table().end()) found = table().find(address);
  if (found == table().end()) return result;
  result.isPublic = found->second.isPublic;
  switch (found->second.level) {
    case Level::kDefault: result.level = platform::log::Level::Default; break;
    case Level::kInfo: result.level = platform::log::Level::Info; break;
    case Level::kDebug: result.level = platform::log::Level::Debug; break;
    case Level::kInfoOrDefault:
      result.level = internalDiagnostics ? platform::log::Level::Default : platform::log::Level::Info;
      break;
  }
  return result;
}

void NmeaLogging::append(std::vector<std::string>&& sentences) { append(sentences, processContext()); }

void NmeaLogging::append(std::vector<std::string>& sentences, const Context& context) {
  for (std::string& sentence : sentences) {
    stripLineEnds(sentence);
    const Classification how = classify(sentence, context.internalDiagnostics);
    if (how.isPublic) {
      orbitd::log::nmea().log(how.level, "%{public}c,NMEA:%{public}s", context.familyLetter, sentence.c_str());
    } else {
      orbitd::log::nmea().log(how.level, "%{public}c,NMEA:%{private}s", context.familyLetter, sentence.c_str());
    }
  }
}
