// The three C entry points of the simulated engine library. Nothing else is
// exported (see exports.map) and no exception leaves them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "orbitd/Simulator/SimDevice.h"
#include "orbitd/Sources/HAL/GnssDeviceLibrary.h"

namespace {

// The scenario named by GNSSSIM_SCENARIO, read at each use so one process
// can run several; {} when unset. A scenario that cannot be read, is not a
// JSON object or names a result that does not exist is not run with
// defaults, where a typo would pass unseen: `problem` says what is wrong,
// naming the file and the key.
struct Scenario {
  // Stays an empty object when `problem` is set. The two version functions read only this member
  // and so answer with their defaults, while newGnssDevice() looks at `problem` and refuses to
  // build.
  nlohmann::json json = nlohmann::json::object();
  std::string problem;
};

// Every "result" and "...Result" key below `value` must name a result.
std::string resultProblem(const nlohmann::json& value, const std::string& where) {
  // Scalars and arrays end the recursion. Arrays need no descent, because the key tables accept no
  // array other than one of strings.
  if (!value.is_object()) return {};
  for (const auto& [key, entry] : value.items()) {
    // Nested keys are joined with dots, so the second result of start is reported as
    // operations.start.completedResult.
    const std::string path = where.empty() ? key : where + "." + key;
    // "completedResult" has 15 characters, so the comparison starts at index 9 and finds "Result".
    // The length test comes first because size() is unsigned: for a shorter key the subtraction
    // would wrap and compare() would throw.
    const bool resultKey = key == "result" || (key.size() > 6 && key.compare(key.size() - 6, 6, "Result") == 0);
    if (resultKey && !gnsssim::isResult(entry)) {
      return "key " + path + ": unknown result " + entry.dump() + " (one of " + gnsssim::resultNames() +
             " or 0 to 8)";
    }
    // Goes depth first and stops at the first problem, so a scenario with several mistakes reports
    // one at a time.
    std::string problem = resultProblem(entry, path);
    if (!problem.empty()) return problem;
  }
  return {};
}

// What each key of a scenario holds. The tables name every key the engine
// reads: any other key (a misspelt one above all) or a value of another
// kind fails the build as a wrong result does, rather than leaving the
// default in force unseen.
enum class Kind {
  kBool,
  kNumber,       // any finite number
  kPositive,     // a number above 0
  kWhole,        // an integer
  kCount,        // an integer from 0
  kString,
  kStringOrNull,
  kStrings,      // an array of strings
  kResult,       // checked by resultProblem
  kSection,      // an object of the keys in `fields`
  kOperations,   // an object of operation names, each an operation's section
};
// One accepted key. `fields` points to the table for the level below and must be set for kSection
// and kOperations, where schemaProblem() dereferences it without a test; for the other kinds it
// stays null.
struct Field {
  const char* key;
  Kind kind;
  const std::vector<Field>* fields = nullptr;
};

// The tables are static and refer to each other by address, so a nested table has to be declared
// above the one that points to it.
const std::vector<Field> kOperation{{"result", Kind::kResult},         {"delayMs", Kind::kCount},
                                    {"calls", Kind::kCount},           {"completedResult", Kind::kResult},
                                    {"completedDelayMs", Kind::kCount}, {"completedCalls", Kind::kCount}};
const std::vector<Field> kFactory{{"result", Kind::kResult},     {"delayMs", Kind::kCount},
                                  {"calls", Kind::kCount},       {"gate", Kind::kString},
                                  {"returnNull", Kind::kBool},   {"leave", Kind::kStrings}};
// rateHz has to be above 0 because a rate of 0 gives no period between epochs, whereas count,
// burst and the other counts may be 0.
const std::vector<Field> kEpochs{{"rateHz", Kind::kPositive},
                                 {"count", Kind::kCount},
                                 {"burst", Kind::kCount},
                                 {"latitude", Kind::kNumber},
                                 {"longitude", Kind::kNumber},
                                 {"altitude", Kind::kNumber},
                                 {"speedMps", Kind::kNumber},
                                 {"courseDeg", Kind::kNumber},
                                 {"constellations", Kind::kStrings},
                                 {"satellitesPerConstellation", Kind::kCount},
                                 {"fixes", Kind::kBool},
                                 {"horizontalAccuracyM", Kind::kNumber},
                                 {"logLines", Kind::kCount},
                                 {"afterStopMs", Kind::kCount}};
const std::vector<Field> kReceiverClock{
    {"mode", Kind::kString}, {"jumpAtEpoch", Kind::kCount}, {"jumpNs", Kind::kWhole}};
const std::vector<Field> kNmea{{"enabled", Kind::kBool}};
const std::vector<Field> kPower{{"everyEpochs", Kind::kCount}, {"avgPwrMw", Kind::kNumber}};
// Shared by assistanceFile and rtiFile, so a key added here is accepted in both sections.
const std::vector<Field> kDecodedFile{{"integrity", Kind::kBool},
                                      {"dataStartGpsSeconds", Kind::kCount},
                                      {"dataEndGpsSeconds", Kind::kCount},
                                      {"fileGenerationGpsSeconds", Kind::kCount}};
const std::vector<Field> kTimeTransfer{{"result", Kind::kResult},
                                       {"quality", Kind::kWhole},
                                       {"uncertaintyNs", Kind::kNumber},
                                       {"constellationsUsed", Kind::kCount},
                                       {"delayMs", Kind::kCount}};
const std::vector<Field> kBasebandReset{
    {"code", Kind::kWhole}, {"reason", Kind::kString}, {"delayMs", Kind::kCount}};
const std::vector<Field> kExtensions{{"ltlRequest", Kind::kWhole},
                                     {"basebandReset", Kind::kSection, &kBasebandReset},
                                     {"recoveryStatistics", Kind::kBool},
                                     {"cntin", Kind::kBool}};
const std::vector<Field> kControlPlane{{"assistanceNeeded", Kind::kBool},
                                       {"ftAssistanceNetworkType", Kind::kWhole},
                                       {"measurementReport", Kind::kBool},
                                       {"measurementReportWithEstimate", Kind::kBool},
                                       {"positionReports", Kind::kCount},
                                       {"summary", Kind::kBool}};
const std::vector<Field> kSupl{{"server", Kind::kString},          {"port", Kind::kCount},
                               {"request", Kind::kString},         {"locationIdNeeded", Kind::kBool},
                               {"wlanNeeded", Kind::kBool},        {"wlanResponseTimeSeconds", Kind::kCount},
                               {"readTimeoutMs", Kind::kCount}};
const std::vector<Field> kEmergency{{"cplane", Kind::kSection, &kControlPlane},
                                    {"supl", Kind::kSection, &kSupl}};
const std::vector<Field> kDecodeSuplInit{
    {"returns", Kind::kWhole}, {"posMethod", Kind::kWhole}, {"horizontalAccuracy", Kind::kCount}};
// The top level of a scenario. A new engine setting needs an entry here or in a nested table;
// without one, newGnssDevice() refuses any scenario that uses it.
const std::vector<Field> kScenarioFields{{"trace", Kind::kString},
                                         {"libraryVersion", Kind::kWhole},
                                         {"deviceVersion", Kind::kWhole},
                                         {"versionString", Kind::kStringOrNull},
                                         {"factory", Kind::kSection, &kFactory},
                                         {"operations", Kind::kOperations, &kOperation},
                                         {"epochs", Kind::kSection, &kEpochs},
                                         {"receiverClock", Kind::kSection, &kReceiverClock},
                                         {"nmea", Kind::kSection, &kNmea},
                                         {"power", Kind::kSection, &kPower},
                                         {"assistanceFile", Kind::kSection, &kDecodedFile},
                                         {"rtiFile", Kind::kSection, &kDecodedFile},
                                         {"timeTransfer", Kind::kSection, &kTimeTransfer},
                                         {"extensions", Kind::kSection, &kExtensions},
                                         {"emergency", Kind::kSection, &kEmergency},
                                         {"decodeSuplInit", Kind::kSection, &kDecodeSuplInit}};

// What a value of `kind` must be, for the problem line; "" when `value` is one.
std::string kindProblem(const nlohmann::json& value, Kind kind) {
  switch (kind) {
    case Kind::kBool: return value.is_boolean() ? "" : "true or false";
    // JSON has no literal for infinity or NaN, so being a number is enough to be finite.
    case Kind::kNumber: return value.is_number() ? "" : "a number";
    case Kind::kPositive: return value.is_number() && value.get<double>() > 0 ? "" : "a number above 0";
    // Depends on how the number was written: 5 is an integer, while 5.0 is parsed as floating
    // point and refused.
    case Kind::kWhole: return value.is_number_integer() ? "" : "a whole number";
    case Kind::kCount:
      // The parser stores 5 as unsigned, which passes at once, and a literal with a minus sign as
      // signed, so -1 fails both tests. An integer too large for 64 bits becomes floating point
      // and is refused too.
      return value.is_number_unsigned() || (value.is_number_integer() && value.get<long long>() >= 0)
                 ? ""
                 : "a whole number from 0";
    case Kind::kString: return value.is_string() ? "" : "a string";
    case Kind::kStringOrNull: return value.is_string() || value.is_null() ? "" : "a string or null";
    case Kind::kStrings:
      // An empty array passes, as the loop then finds nothing to object to.
      if (!value.is_array()) return "an array of strings";
      for (const auto& item : value)
        if (!item.is_string()) return "an array of strings";
      return "";
    // Accepted here without a look, which relies on loadScenario() running resultProblem() before
    // schemaProblem().
    case Kind::kResult: return "";
    case Kind::kSection:
    case Kind::kOperations: return value.is_object() ? "" : "an object";
  }
  return "";
}

// Lists the keys in table order for the error text; kReceiverClock gives "mode, jumpAtEpoch,
// jumpNs".
std::string keyNames(const std::vector<Field>& fields) {
  std::string names;
  for (const Field& field : fields) names += (names.empty() ? "" : ", ") + std::string(field.key);
  return names;
}

// The first key below `value` (an object of `fields`) that the engine does
// not read or whose value is of another kind.
std::string schemaProblem(const nlohmann::json& value, const std::vector<Field>& fields, const std::string& where) {
  for (const auto& [key, entry] : value.items()) {
    const std::string path = where.empty() ? key : where + "." + key;
    // The match is exact and case-sensitive, so "ratehz" does not find "rateHz" and is reported as
    // unknown.
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return key == f.key; });
    if (field == fields.end()) return "key " + path + ": unknown key (one of " + keyNames(fields) + ")";
    // The kind is checked before any descent, which guarantees that the recursion below walks an
    // object and not a scalar or an array.
    if (const std::string want = kindProblem(entry, field->kind); !want.empty())
      return "key " + path + ": " + entry.dump() + " is not " + want;
    std::string problem;
    if (field->kind == Kind::kSection) {
      problem = schemaProblem(entry, *field->fields, path);
    } else if (field->kind == Kind::kOperations) {
      // The names at this level are free and are not compared with a table; the keys below each
      // name are checked against kOperation.
      for (const auto& [name, operation] : entry.items()) {
        if (!operation.is_object()) return "key " + path + "." + name + ": " + operation.dump() + " is not an object";
        problem = schemaProblem(operation, *field->fields, path + "." + name);
        // Leaves the inner loop only; the test after the branches returns the problem.
        if (!problem.empty()) break;
      }
    }
    if (!problem.empty()) return problem;
  }
  return {};
}

// Yields one of three states: defaults with no problem, a checked scenario, or a problem beside an
// empty object. The file is opened and parsed again on every call.
Scenario loadScenario() {
  Scenario scenario;
  const char* path = std::getenv("GNSSSIM_SCENARIO");
  // An unset and an empty variable both mean that the defaults apply, which is not a problem.
  if (!path || !*path) return scenario;
  const std::string name = std::string("scenario ") + path + ": ";
  std::ifstream in(path);
  if (!in) {
    scenario.problem = name + "cannot be read";
    return scenario;
  }
  // The last argument turns off exceptions, so malformed text gives a discarded value, which the
  // next test catches.
  nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded()) {
    scenario.problem = name + "is not JSON";
  } else if (!json.is_object()) {
    // Must come before the two checks below: schemaProblem() expects an object, and
    // resultProblem() would let an array or a number through as having no problem.
    scenario.problem = name + "is not a JSON object";
  } else if (std::string problem = resultProblem(json, ""); !problem.empty()) {
    scenario.problem = name + problem;
  } else if (std::string wrong = schemaProblem(json, kScenarioFields, ""); !wrong.empty()) {
    scenario.problem = name + wrong;
  } else {
    // Reached only when each check passed, so `json` never holds part of a refused scenario.
    scenario.json = std::move(json);
  }
  return scenario;
}

// The scenario's own "trace" wins over GNSSSIM_TRACE. With neither the path is empty, and SimTrace
// then opens no file.
std::string tracePath(const nlohmann::json& scenario) {
  if (scenario.contains("trace") && scenario["trace"].is_string()) return scenario["trace"].get<std::string>();
  const char* path = std::getenv("GNSSSIM_TRACE");
  return path ? path : "";
}

// Moving empties the caller's holder, which is how the caller can tell that a service was taken.
// With `leave` set both holders stay as they were and the caller keeps ownership.
template <typename T>
void take(bool leave, std::unique_ptr<T>& from, std::unique_ptr<T>& to) {
  if (!leave) to = std::move(from);
}

}  // namespace

// An exception must not cross the C boundary, so any failure gives the built-in version, as does a
// scenario that has a problem or no libraryVersion.
extern "C" __attribute__((visibility("default"))) int getGnssDeviceVersion() {
  try {
    nlohmann::json scenario = loadScenario().json;
    return scenario.value("libraryVersion", gnss::Device::kInterfaceVersion);
  } catch (...) {
    return gnss::Device::kInterfaceVersion;
  }
}

// The result points into static text: the caller does not free it, and it stays valid until a
// later call assigns `text` again.
extern "C" __attribute__((visibility("default"))) const char* getVersionString() {
  static std::mutex mutex;
  static std::string text;
  try {
    nlohmann::json scenario = loadScenario().json;
    // An explicit null stands for a library without a version string, while a missing key gives
    // the default text.
    if (scenario.contains("versionString") && scenario["versionString"].is_null()) return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    text = scenario.value("versionString", std::string("gnsssim 1.0"));
    return text.c_str();
  } catch (...) {
    return nullptr;
  }
}

// The holders are references to the caller's pointers, so what is not moved out of them stays with
// the caller. A non-null return is a device allocated with new, which the caller then owns. Null
// comes back for a refused scenario, for returnNull and for an exception.
extern "C" __attribute__((visibility("default"))) gnss::Device* newGnssDevice(
    std::unique_ptr<GnssHal::Gpio>& gpio, std::unique_ptr<GnssHal::Comm>& comm,
    std::unique_ptr<GnssHal::Logger>& logger, std::unique_ptr<GnssHal::NvStorage>& nvStorage,
    std::unique_ptr<GnssHal::Extensions>& extensions,
    std::unique_ptr<gnss::Emergency::Supl::ConnectionManager>& supl, std::function<void(gnss::Result)> result) {
  try {
    Scenario loaded = loadScenario();
    if (!loaded.problem.empty()) {
      // No engine: the build fails, with the reason where the daemon's
      // operator looks (its standard error and the engine's log).
      const std::string line = "gnsssim: " + loaded.problem;
      std::fprintf(stderr, "%s\n", line.c_str());
      // The logger is borrowed for this one line and remains in the caller's holder. The trace is
      // opened further down, so a refused scenario leaves no trace line.
      if (logger) logger->log(static_cast<GnssHal::LogLevel>(1), line);
      if (result) result(gnss::kInvalidArgument);
      return nullptr;
    }
    nlohmann::json scenario = std::move(loaded.json);
    auto trace = std::make_shared<gnsssim::SimTrace>(tracePath(scenario));
    const nlohmann::json factory = scenario.value("factory", nlohmann::json::object());
    // Recorded before any service is taken, so the booleans show what the caller passed; after the
    // moves the taken holders would read as null.
    trace->record("call", "newGnssDevice",
                  {{"gpio", gpio != nullptr}, {"comm", comm != nullptr}, {"logger", logger != nullptr},
                   {"nvStorage", nvStorage != nullptr}, {"extensions", extensions != nullptr},
                   {"supl", supl != nullptr}, {"result", result != nullptr}});
    if (factory.value("returnNull", false)) {
      // No object: the result is reported at once, on the caller's thread.
      gnss::Result outcome = gnsssim::parseResult(factory.value("result", nlohmann::json()), gnss::kSuccess);
      trace->record("callback", "newGnssDevice", {{"which", "result"}, {"result", gnsssim::resultName(outcome)}});
      if (result) result(outcome);
      return nullptr;
    }
    // "leave" names holders the engine does not take (the caller then
    // destroys those objects).
    auto leaves = [&](const char* name) {
      // Without a "leave" array nothing is left behind and every service is taken. A name that
      // matches no holder has no effect.
      if (!factory.contains("leave") || !factory["leave"].is_array()) return false;
      for (const auto& entry : factory["leave"]) {
        if (entry.is_string() && entry.get<std::string>() == name) return true;
      }
      return false;
    };
    gnsssim::SimServices services;
    take(leaves("gpio"), gpio, services.gpio);
    take(leaves("comm"), comm, services.comm);
    take(leaves("logger"), logger, services.logger);
    take(leaves("nvStorage"), nvStorage, services.nvStorage);
    take(leaves("extensions"), extensions, services.extensions);
    take(leaves("supl"), supl, services.supl);
    auto* device = new gnsssim::SimDevice(scenario, trace, std::move(services));
    // The outcome travels through the callback and not the return value: factory.result may name a
    // failure even though a device is returned.
    device->reportConstruction(std::move(result));
    return device;
  } catch (...) {
    return nullptr;
  }
}
