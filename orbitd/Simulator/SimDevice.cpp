#include "orbitd/Simulator/SimDevice.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>

#include "orbitd/Sources/HAL/GnssHalExtensionsQuillo.h"
#include "orbitd/Sources/HAL/GnssHalExtensionsTarnik.h"

namespace gnsssim {

using nlohmann::json;

namespace {

constexpr const char* kResultNames[] = {"kDropped",         "kSuccess",          "kAborted",
                                        "kInUse",           "kInvalidArgument",  "kPermissionDenied",
                                        "kTimeout",         "kUnavailable",      "kCompletedWithFailure"};

constexpr double kEarthRadiusM = 6378137.0;
constexpr double kPi = 3.14159265358979323846;
// Seconds from the Unix epoch to the GPS epoch, and the GPS-UTC offset.
constexpr uint64_t kUnixToGpsSeconds = 315964800;
constexpr uint64_t kGpsMinusUtcSeconds = 18;

uint64_t clockNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t continuousNs() { return clockNs(CLOCK_BOOTTIME); }

std::string hex(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

std::vector<uint8_t> unhex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Time from the scenario key (milliseconds), 0 when absent.
uint64_t delayOf(const json& config, const std::string& key) {
  return config.contains(key) && config[key].is_number() ? config[key].get<uint64_t>() : 0;
}

int callsOf(const json& config, const std::string& key) {
  return config.contains(key) && config[key].is_number_integer() ? config[key].get<int>() : 1;
}

// A section of the scenario without a copy (each epoch reads several): the
// object under the key, or an empty one.
const json& sectionOf(const json& scenario, const char* key) {
  static const json kEmpty = json::object();
  auto it = scenario.find(key);
  return it != scenario.end() && it->is_object() ? *it : kEmpty;
}

template <typename T>
T valueOr(const json& config, const char* key, T fallback) {
  if (!config.is_object() || !config.contains(key) || config[key].is_null()) return fallback;
  try {
    return config[key].get<T>();
  } catch (...) {
    return fallback;
  }
}

// "$<body>*<checksum>"
std::string nmeaSentence(const std::string& body) {
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

struct Constellation {
  const char* name;
  int32_t system;  // the SatelliteSystem bit
  uint8_t band;
};

constexpr Constellation kConstellations[] = {
    {"gps", 1, 1}, {"glonass", 2, 3}, {"beidou", 4, 5}, {"galileo", 8, 7}, {"qzss", 16, 1}, {"sbas", 32, 1}};

}  // namespace

gnss::Result parseResult(const json& value, gnss::Result fallback) {
  if (value.is_number_integer()) {
    int number = value.get<int>();
    return number >= 0 && number <= 8 ? static_cast<gnss::Result>(number) : fallback;
  }
  if (value.is_string()) {
    for (int i = 0; i <= 8; ++i) {
      if (value.get<std::string>() == kResultNames[i]) return static_cast<gnss::Result>(i);
    }
  }
  return fallback;
}

bool isResult(const json& value) {
  if (value.is_null()) return true;
  const gnss::Result none = static_cast<gnss::Result>(-1);
  return parseResult(value, none) != none;
}

std::string resultNames() {
  std::string names;
  for (const char* name : kResultNames) names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

const char* resultName(gnss::Result result) {
  int number = static_cast<int>(result);
  return number >= 0 && number <= 8 ? kResultNames[number] : "unknown";
}

SimDevice::SimDevice(json scenario, std::shared_ptr<SimTrace> trace, SimServices services)
    : fScenario(std::move(scenario)), fTrace(std::move(trace)), fServices(std::move(services)) {
  const json track = fScenario.value("epochs", json::object());
  fLatitude = valueOr(track, "latitude", 37.3349);
  fLongitude = valueOr(track, "longitude", -122.009);
  fAltitude = valueOr(track, "altitude", 30.0);
  json held = {{"gpio", fServices.gpio != nullptr},           {"comm", fServices.comm != nullptr},
               {"logger", fServices.logger != nullptr},       {"nvStorage", fServices.nvStorage != nullptr},
               {"extensions", fServices.extensions != nullptr}, {"supl", fServices.supl != nullptr}};
  if (fServices.extensions) held["gpsWeekFromBuildDate"] = fServices.extensions->getGpsWeekFromBuildDate();
  if (dynamic_cast<GnssHal::ExtensionsQuillo*>(fServices.extensions.get())) held["extensionsFamily"] = "quillo";
  if (dynamic_cast<GnssHal::ExtensionsTarnik*>(fServices.extensions.get())) held["extensionsFamily"] = "tarnik";
  if (fServices.logger) {
    held["logLevels"] = {fServices.logger->getPrimaryPathLogLevel(), fServices.logger->getSecondaryPathLogLevel()};
    held["logMask"] = fServices.logger->getLogMask();
  }
  fTrace->record("hal", "services", held);
  if (fServices.nvStorage) {
    std::vector<uint8_t> stored = fServices.nvStorage->recall(1);
    fTrace->record("hal", "nvStorage.recall", {{"id", 1}, {"bytes", hex(stored.data(), stored.size())}});
  }
  log(GnssHal::LogLevel(4), "gnsssim,constructed");
}

SimDevice::~SimDevice() {
  fTrace->record("call", "~Device");
  fWorker.shutdown();
  if (fBasebandResetThread.joinable()) fBasebandResetThread.join();
  if (fServices.comm && fServices.comm->isOpen()) fServices.comm->close();
}

void SimDevice::reportConstruction(std::function<void(gnss::Result)> result) {
  const json factory = fScenario.value("factory", json::object());
  if (factory.contains("gate") && factory["gate"].is_string()) {
    awaitGate(factory["gate"].get<std::string>(), [this, result = std::move(result), factory]() mutable {
      answerLater("newGnssDevice", "result", std::move(result), factory, "");
    });
    return;
  }
  answerLater("newGnssDevice", "result", std::move(result), factory, "");
}

void SimDevice::awaitGate(std::string path, std::function<void()> then) {
  if (std::filesystem::exists(path)) {
    then();
    return;
  }
  // Looked for again on the worker, which stays free for other tasks.
  fWorker.post([this, path = std::move(path), then = std::move(then)]() mutable { awaitGate(std::move(path), std::move(then)); },
               10);
}

json SimDevice::operation(const std::string& name) const {
  const json& operations = fScenario.contains("operations") ? fScenario["operations"] : json();
  if (operations.is_object() && operations.contains(name) && operations[name].is_object()) return operations[name];
  return json::object();
}

void SimDevice::answer(const std::string& name, const char* which, Completion completion, gnss::Result result,
                       int calls) {
  if (calls <= 0) {
    fTrace->record("callback", name, {{"which", which}, {"dropped", true}});
    completion = nullptr;  // destroyed uncalled, as a faulty engine would
    return;
  }
  for (int i = 0; i < calls; ++i) {
    fTrace->record("callback", name, {{"which", which}, {"result", resultName(result)}, {"call", i + 1}});
    if (completion) completion(result);
  }
}

void SimDevice::answerLater(const std::string& name, const char* which, Completion completion, const json& config,
                            const char* prefix, std::function<void()> before) {
  std::string p(prefix);
  auto key = [&](const char* base) {
    if (p.empty()) return std::string(base);
    std::string k = p + base;
    k[p.size()] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[p.size()])));
    return k;
  };
  gnss::Result result = parseResult(config.contains(key("result")) ? config[key("result")] : json(), gnss::kSuccess);
  int calls = callsOf(config, key("calls"));
  uint64_t delay = delayOf(config, key("delayMs"));
  fWorker.post(
      [this, name, which, completion = std::move(completion), result, calls, before = std::move(before)]() mutable {
        if (before) before();
        answer(name, which, std::move(completion), result, calls);
      },
      delay);
}

void SimDevice::simple(const std::string& name, json args, Completion completion, std::function<void()> effect) {
  fTrace->record("call", name, std::move(args));
  answerLater(name, "completion", std::move(completion), operation(name), "", std::move(effect));
}

void SimDevice::log(GnssHal::LogLevel level, const std::string& text) {
  if (fServices.logger) fServices.logger->log(level, text);
}

uint64_t SimDevice::gpsNowNs() const {
  if (fTimeInjected) return fInjectedGpsNs + (continuousNs() - fInjectedContinuousNs);
  return clockNs(CLOCK_REALTIME) - kUnixToGpsSeconds * 1000000000ull + kGpsMinusUtcSeconds * 1000000000ull;
}

uint64_t SimDevice::receiverClockNs(uint64_t continuous) {
  // The receiver clock counts from the session start plus one second; a
  // scenario may make it jump back once.
  int64_t value = static_cast<int64_t>(continuous - fSessionStartNs) + 1000000000ll - fClockJumpNs;
  return value < 0 ? 0 : static_cast<uint64_t>(value);
}

// --- operations --------------------------------------------------------------

int SimDevice::interfaceVersion() {
  int version = valueOr(fScenario, "deviceVersion", valueOr(fScenario, "libraryVersion", kInterfaceVersion));
  fTrace->record("call", "interfaceVersion", {{"returns", version}});
  return version;
}

void SimDevice::reset(Completion completion) { simple("reset", json::object(), std::move(completion)); }
void SimDevice::clear(Completion completion) { simple("clear", json::object(), std::move(completion)); }

void SimDevice::deleteGnssData(uint64_t deletionFlags, Completion completion) {
  simple("deleteGnssData", {{"deletionFlags", deletionFlags}}, std::move(completion), [this, deletionFlags] {
    if (deletionFlags & 1) fTimeInjected = false;
  });
}

void SimDevice::start(uint64_t startArgument, Completion onAccepted, Completion onCompleted) {
  fTrace->record("call", "start", {{"startArgument", startArgument}});
  const json config = operation("start");
  gnss::Result accepted = parseResult(config.value("result", json()), gnss::kSuccess);
  answerLater("start", "onAccepted", std::move(onAccepted), config, "", [this, accepted] {
    if (accepted == gnss::kSuccess) beginSession(false);
  });
  // A refused start also completes, with the refusal unless the scenario says otherwise.
  json completed = config;
  if (!completed.contains("completedResult")) completed["completedResult"] = resultName(accepted);
  answerLater("start", "onCompleted", std::move(onCompleted), completed, "completed");
}

void SimDevice::stop(Completion onAccepted, Completion onCompleted) {
  fTrace->record("call", "stop");
  const json config = operation("stop");
  answerLater("stop", "onAccepted", std::move(onAccepted), config, "");
  // A faulty receiver may go on reporting for a while after its stop.
  const uint64_t lingerMs = valueOr(fScenario.value("epochs", json::object()), "afterStopMs", uint64_t{0});
  auto end = [this] {
    fRunning = false;
    ++fEpochGeneration;
    if (fServices.nvStorage) {
      std::string count = std::to_string(fEpochIndex);
      bool stored = fServices.nvStorage->storePermanent(2, std::vector<uint8_t>(count.begin(), count.end()));
      // Before the flush, so that a reader of the trace knows what a flush
      // cut short was writing.
      fTrace->record("hal", "nvStorage.storePermanent", {{"id", 2}, {"bytes", count}, {"stored", stored}});
      fServices.nvStorage->flushPermanent();
      fTrace->record("hal", "nvStorage.flushPermanent", {{"stored", stored}, {"epochs", fEpochIndex}});
    }
    log(GnssHal::LogLevel(4), "gnsssim,session stopped,epochs," + std::to_string(fEpochIndex));
    if (fServices.logger) fServices.logger->flush();
  };
  if (lingerMs == 0) {
    answerLater("stop", "onCompleted", std::move(onCompleted), config, "completed", end);
  } else {
    answerLater("stop", "onCompleted", std::move(onCompleted), config, "completed");
    fWorker.post(end, lingerMs);
  }
}

void SimDevice::setPvtmReport(bool reportPvt, bool reportMeasurement, bool includeExtendedMeasurementInfo,
                              bool reportSvInfo, bool reportBandCorrections, bool reportTimeConversion,
                              PvtmCallback callback, Completion completion) {
  PvtmFlags flags{reportPvt, reportMeasurement, includeExtendedMeasurementInfo, reportSvInfo, reportBandCorrections,
                  reportTimeConversion};
  simple("setPvtmReport",
         {{"pvt", reportPvt},
          {"meas", reportMeasurement},
          {"extMeas", includeExtendedMeasurementInfo},
          {"svInfo", reportSvInfo},
          {"bandCorrections", reportBandCorrections},
          {"timeConversion", reportTimeConversion},
          {"callback", callback != nullptr}},
         std::move(completion), [this, flags, callback = std::move(callback)]() mutable {
           fFlags = flags;
           fPvtm = std::move(callback);
         });
}

void SimDevice::injectAssistanceFile(const std::vector<uint8_t>& file, uint8_t fileKind,
                                     DecodedExtendedEphemerisCallback decoded, Completion completion) {
  const json config = fScenario.value("assistanceFile", json::object());
  size_t size = file.size();
  simple("injectAssistanceFile", {{"size", size}, {"fileKind", fileKind}}, std::move(completion),
         [this, config, fileKind, size, decoded = std::move(decoded)] {
           if (!decoded || size == 0) return;
           uint64_t gpsSeconds = gpsNowNs() / 1000000000ull;
           gnss::DecodedExtendedEphemeris result;
           result.type = fileKind;
           result.dataStartGpsSeconds = valueOr(config, "dataStartGpsSeconds", gpsSeconds);
           result.dataEndGpsSeconds = valueOr(config, "dataEndGpsSeconds", gpsSeconds + 7 * 86400);
           result.isDataIntegrityValid = valueOr(config, "integrity", true);
           fTrace->record("callback", "decodedExtendedEphemeris",
                          {{"type", result.type},
                           {"dataStartGpsSeconds", result.dataStartGpsSeconds},
                           {"dataEndGpsSeconds", result.dataEndGpsSeconds},
                           {"integrity", result.isDataIntegrityValid}});
           decoded(std::move(result));
         });
}

void SimDevice::injectRtiFile(const std::vector<uint8_t>& file, DecodedRtiCallback decoded, Completion completion) {
  const json config = fScenario.value("rtiFile", json::object());
  size_t size = file.size();
  simple("injectRtiFile", {{"size", size}}, std::move(completion), [this, config, size, decoded = std::move(decoded)] {
    if (!decoded || size == 0) return;
    gnss::DecodedRti result;
    result.fileGenerationGpsSeconds = valueOr(config, "fileGenerationGpsSeconds", gpsNowNs() / 1000000000ull);
    result.isDataIntegrityValid = valueOr(config, "integrity", true);
    fTrace->record("callback", "decodedRti",
                   {{"fileGenerationGpsSeconds", result.fileGenerationGpsSeconds},
                    {"integrity", result.isDataIntegrityValid}});
    decoded(std::move(result));
  });
}

void SimDevice::unusedOperation1() { fTrace->record("call", "unusedOperation1"); }
void SimDevice::unusedOperation2() { fTrace->record("call", "unusedOperation2"); }
void SimDevice::unusedOperation3() { fTrace->record("call", "unusedOperation3"); }

void SimDevice::injectAssistancePosition(bool altitudeValid, uint32_t reliability, uint64_t continuousTimeNs,
                                         int32_t positionAssistType, const gnss::AssistancePositionAux& aux,
                                         Completion completion, double latitude, double longitude, double altitude,
                                         double verticalUncertainty, double semiMajorUncertainty,
                                         double semiMinorUncertainty, double semiMajorAzimuth) {
  simple("injectAssistancePosition",
         {{"altitudeValid", altitudeValid},
          {"reliability", reliability},
          {"continuousTimeNs", continuousTimeNs},
          {"positionAssistType", positionAssistType},
          {"aux", hex(aux.bytes.data(), aux.bytes.size())},
          {"latitude", latitude},
          {"longitude", longitude},
          {"altitude", altitude},
          {"verticalUncertainty", verticalUncertainty},
          {"semiMajorUncertainty", semiMajorUncertainty},
          {"semiMinorUncertainty", semiMinorUncertainty},
          {"semiMajorAzimuth", semiMajorAzimuth}},
         std::move(completion), [this, latitude, longitude, altitude, altitudeValid] {
           // The track continues from the injected position.
           fLatitude = latitude;
           fLongitude = longitude;
           if (altitudeValid) fAltitude = altitude;
         });
}

void SimDevice::injectAssistanceTime(uint64_t gpsTimeNs, uint64_t uncertaintyNs, uint64_t continuousTimeNs,
                                     Completion completion) {
  simple("injectAssistanceTime",
         {{"gpsTimeNs", gpsTimeNs}, {"uncertaintyNs", uncertaintyNs}, {"continuousTimeNs", continuousTimeNs}},
         std::move(completion), [this, gpsTimeNs, continuousTimeNs] {
           fTimeInjected = true;
           fInjectedGpsNs = gpsTimeNs;
           fInjectedContinuousNs = continuousTimeNs;
         });
}

void SimDevice::setNmeaHandler(uint64_t sentenceMask, NmeaHandler handler, Completion completion) {
  simple("setNmeaHandler", {{"sentenceMask", sentenceMask}, {"handler", handler != nullptr}}, std::move(completion),
         [this, sentenceMask, handler = std::move(handler)]() mutable {
           fNmeaMask = sentenceMask;
           fNmea = std::move(handler);
         });
}

void SimDevice::timeTransferSetPulse(TimeTransferDataCallback data, Completion completion, Completion done) {
  const json config = fScenario.value("timeTransfer", json::object());
  simple("timeTransferSetPulse", {{"data", data != nullptr}, {"done", done != nullptr}}, std::move(completion));
  fWorker.post(
      [this, config, data = std::move(data), done = std::move(done)]() mutable {
        // The pulse: the engine strobes the time-mark line (GPIO, or the
        // transport's strobe where there is no GPIO object) and reports the
        // GNSS time of that instant.
        GnssHal::TimeMarkStrobeResult strobe;
        const char* through = "none";
        if (fServices.gpio) {
          strobe = fServices.gpio->pulseTimeMarkStrobe();
          through = "gpio";
        } else if (fServices.comm) {
          strobe = fServices.comm->pulseTimeMarkStrobe();
          through = "comm";
        }
        fTrace->record("hal", "pulseTimeMarkStrobe",
                       {{"through", through},
                        {"valid", strobe.valid},
                        {"beforeContNs", strobe.beforeContNs},
                        {"afterContNs", strobe.afterContNs}});
        gnss::Result result = parseResult(config.value("result", json()), gnss::kSuccess);
        uint64_t continuous = strobe.valid ? strobe.beforeContNs + (strobe.afterContNs - strobe.beforeContNs) / 2
                                           : continuousNs();
        gnss::TimeTransferData transfer;
        transfer.isGpsWeekValid = result == gnss::kSuccess;
        transfer.gpsNanoseconds = gpsNowNs() - (continuousNs() - continuous);
        transfer.gpsTimeUncertaintyNanoseconds = valueOr(config, "uncertaintyNs", 50.0f);
        transfer.leapSecondsValid = true;
        transfer.leapSecondsFromGpsStart = static_cast<int32_t>(kGpsMinusUtcSeconds);
        transfer.receiverClockNanoseconds = receiverClockNs(continuous);
        transfer.quality = valueOr(config, "quality", 3);
        transfer.constellationsUsed = valueOr(config, "constellationsUsed", 0x9u);
        fTrace->record("callback", "timeTransferData",
                       {{"result", resultName(result)},
                        {"gpsNanoseconds", transfer.gpsNanoseconds},
                        {"quality", transfer.quality}});
        if (data) data(result, transfer);
        answer("timeTransferSetPulse", "done", std::move(done), gnss::kSuccess, 1);
      },
      delayOf(config, "delayMs"));
}

void SimDevice::cleanTimeTransferPulse(Completion completion) {
  simple("cleanTimeTransferPulse", json::object(), std::move(completion));
}

namespace {
json samplesJson(const std::vector<gnss::SensorSample>& samples) {
  json out = json::array();
  for (const auto& s : samples) out.push_back({s.continuousTimeNs, s.x, s.y, s.z});
  return out;
}
}  // namespace

void SimDevice::setAssistanceAccel(const std::vector<gnss::SensorSample>& samples, Completion completion) {
  simple("setAssistanceAccel", {{"samples", samplesJson(samples)}}, std::move(completion));
}

void SimDevice::setAssistanceGyro(const std::vector<gnss::SensorSample>& samples, Completion completion) {
  simple("setAssistanceGyro", {{"samples", samplesJson(samples)}}, std::move(completion));
}

void SimDevice::setAssistanceDem(uint64_t continuousTimeNs, Completion completion, double altitude,
                                 double altitudeUncertainty) {
  simple("setAssistanceDem",
         {{"continuousTimeNs", continuousTimeNs}, {"altitude", altitude}, {"altitudeUncertainty", altitudeUncertainty}},
         std::move(completion));
}

void SimDevice::setAssistanceMapVector(uint64_t continuousTimeNs, bool altitudeValid, bool isFreeway, bool isRailway,
                                       bool isOneWayRoad, bool isTunnel, bool isBridge, Completion completion,
                                       double startLatitude, double startLongitude, double startAltitude,
                                       double lengthMeters, double directionDegrees, double widthMeters) {
  simple("setAssistanceMapVector",
         {{"continuousTimeNs", continuousTimeNs},
          {"altitudeValid", altitudeValid},
          {"isFreeway", isFreeway},
          {"isRailway", isRailway},
          {"isOneWayRoad", isOneWayRoad},
          {"isTunnel", isTunnel},
          {"isBridge", isBridge},
          {"startLatitude", startLatitude},
          {"startLongitude", startLongitude},
          {"startAltitude", startAltitude},
          {"lengthMeters", lengthMeters},
          {"directionDegrees", directionDegrees},
          {"widthMeters", widthMeters}},
         std::move(completion));
}

void SimDevice::setAssistanceMotionActivityContext(uint64_t continuousTimeNs, int32_t motionContext,
                                                   int32_t movingState, int32_t reliability, Completion completion) {
  simple("setAssistanceMotionActivityContext",
         {{"continuousTimeNs", continuousTimeNs},
          {"motionContext", motionContext},
          {"movingState", movingState},
          {"reliability", reliability}},
         std::move(completion));
}

void SimDevice::setAssistanceMountState(uint64_t continuousTimeNs, int32_t mountState, Completion completion) {
  simple("setAssistanceMountState", {{"continuousTimeNs", continuousTimeNs}, {"mountState", mountState}},
         std::move(completion));
}

void SimDevice::setAssistanceSignalEnvironment(int32_t signalEnvironment, Completion completion) {
  simple("setAssistanceSignalEnvironment", {{"signalEnvironment", signalEnvironment}}, std::move(completion));
}

void SimDevice::setAssistanceSpeedConstraint(uint64_t continuousTimeNs, Completion completion, double duration,
                                             double speedLowerBound, double speedUpperBound) {
  simple("setAssistanceSpeedConstraint",
         {{"continuousTimeNs", continuousTimeNs},
          {"duration", duration},
          {"speedLowerBound", speedLowerBound},
          {"speedUpperBound", speedUpperBound}},
         std::move(completion));
}

void SimDevice::setAssistanceAlongTrackVelocity(uint64_t continuousTimeNs, Completion completion, double velocity,
                                                double velocityUncertainty) {
  simple("setAssistanceAlongTrackVelocity",
         {{"continuousTimeNs", continuousTimeNs}, {"velocity", velocity}, {"velocityUncertainty", velocityUncertainty}},
         std::move(completion));
}

void SimDevice::setThermalRiskState(uint64_t continuousTimeNs, uint32_t thermalRiskScale, Completion completion) {
  simple("setThermalRiskState", {{"continuousTimeNs", continuousTimeNs}, {"thermalRiskScale", thermalRiskScale}},
         std::move(completion));
}

void SimDevice::setPowerReport(PowerCallback callback, Completion completion) {
  simple("setPowerReport", {{"callback", callback != nullptr}}, std::move(completion),
         [this, callback = std::move(callback)]() mutable { fPower = std::move(callback); });
}

void SimDevice::setConfigSimulatorMode(bool enabled, int32_t defaultGpsWeek, bool learningOff, Completion completion) {
  simple("setConfigSimulatorMode",
         {{"enabled", enabled}, {"defaultGpsWeek", defaultGpsWeek}, {"learningOff", learningOff}},
         std::move(completion));
}

void SimDevice::setConfigEnableGnssConstellations(uint32_t constellations, Completion completion) {
  simple("setConfigEnableGnssConstellations", {{"constellations", constellations}}, std::move(completion),
         [this, constellations] { fConstellations = constellations; });
}

void SimDevice::setConfigDutyCycling(bool enabled, Completion completion) {
  simple("setConfigDutyCycling", {{"enabled", enabled}}, std::move(completion));
}

void SimDevice::setCoexFlags(uint64_t coexFlags, Completion completion) {
  simple("setCoexFlags", {{"coexFlags", coexFlags}}, std::move(completion));
}

void SimDevice::startEmergencyPreemptiveSession(uint64_t startArgument, Completion onAccepted,
                                                Completion onCompleted) {
  fTrace->record("call", "startEmergencyPreemptiveSession", {{"startArgument", startArgument}});
  const json config = operation("startEmergencyPreemptiveSession");
  gnss::Result accepted = parseResult(config.value("result", json()), gnss::kSuccess);
  answerLater("startEmergencyPreemptiveSession", "onAccepted", std::move(onAccepted), config, "", [this, accepted] {
    if (accepted == gnss::kSuccess) beginSession(true);
  });
  answerLater("startEmergencyPreemptiveSession", "onCompleted", std::move(onCompleted), config, "completed");
}

void SimDevice::stopEmergencyPreemptiveSession(Completion onAccepted, Completion onCompleted) {
  fTrace->record("call", "stopEmergencyPreemptiveSession");
  const json config = operation("stopEmergencyPreemptiveSession");
  answerLater("stopEmergencyPreemptiveSession", "onAccepted", std::move(onAccepted), config, "");
  answerLater("stopEmergencyPreemptiveSession", "onCompleted", std::move(onCompleted), config, "completed", [this] {
    fEmergencyRunning = false;
    if (!fRunning) ++fEpochGeneration;
  });
}

void SimDevice::setEmergencyConfig(const gnss::Emergency::Config& config, Completion completion) {
  simple("setEmergencyConfig",
         {{"heloEnabled", config.helo_enabled},
          {"imsiLength", config.imsi.size()},
          {"cplaneEarlyReturn", config.cplane_config.early_return_enabled},
          {"suplServer", config.supl_config.supl_server},
          {"suplPort", config.supl_config.supl_port}},
         std::move(completion));
}

void SimDevice::setEmergencySessionSummaryReport(EmergencySummaryCallback callback, Completion completion) {
  simple("setEmergencySessionSummaryReport", {{"callback", callback != nullptr}}, std::move(completion),
         [this, callback = std::move(callback)]() mutable { fSummary = std::move(callback); });
}

void SimDevice::setEmergencyPositionReport(CplanePositionCallback callback, Completion completion) {
  simple("setEmergencyPositionReport", {{"callback", callback != nullptr}}, std::move(completion),
         [this, callback = std::move(callback)]() mutable { fCplanePosition = std::move(callback); });
}

void SimDevice::setEmergencyMeasurementReport(CplaneMeasurementCallback callback, Completion completion) {
  simple("setEmergencyMeasurementReport", {{"callback", callback != nullptr}}, std::move(completion),
         [this, callback = std::move(callback)]() mutable { fCplaneMeasurement = std::move(callback); });
}

void SimDevice::setEmergencyMeasurementReportWithEstimate(CplaneMeasurementWithEstimateCallback callback,
                                                          Completion completion) {
  simple("setEmergencyMeasurementReportWithEstimate", {{"callback", callback != nullptr}}, std::move(completion),
         [this, callback = std::move(callback)]() mutable { fCplaneMeasurementWithEstimate = std::move(callback); });
}

void SimDevice::startEmergencyPosition(const gnss::Emergency::Cplane::PositionRequest& request,
                                       const gnss::Emergency::Cplane::Context& context, Completion completion) {
  uint32_t sessionId = request.session_id;
  simple("startEmergencyPosition",
         {{"sessionId", sessionId},
          {"method", request.method},
          {"responseTime", request.response_time},
          {"heloEnabled", context.config.helo_enabled}},
         std::move(completion), [this, sessionId] { runCplaneSequence(sessionId); });
}

void SimDevice::startEmergencyPositionWithoutContext(const gnss::Emergency::Cplane::PositionRequest& request,
                                                     Completion completion) {
  uint32_t sessionId = request.session_id;
  simple("startEmergencyPositionWithoutContext",
         {{"sessionId", sessionId}, {"method", request.method}, {"responseTime", request.response_time}},
         std::move(completion), [this, sessionId] { runCplaneSequence(sessionId); });
}

void SimDevice::stopEmergencyPosition(uint32_t sessionId, Completion completion) {
  simple("stopEmergencyPosition", {{"sessionId", sessionId}}, std::move(completion));
}

void SimDevice::setNwAssistanceNeededReport(AssistanceNeededCallback callback, Completion completion) {
  simple("setNwAssistanceNeededReport", {{"callback", callback != nullptr}}, std::move(completion),
         [this, callback = std::move(callback)]() mutable { fAssistanceNeeded = std::move(callback); });
}

void SimDevice::setNwAssistanceGpsRefTime(const gnss::Emergency::Cplane::GpsReferenceTime& time,
                                          Completion completion) {
  simple("setNwAssistanceGpsRefTime",
         {{"gpsTow", time.gps_tow},
          {"gpsWeek", time.gps_week},
          {"nrOfSats", time.nr_of_sats},
          {"sessionId", time.session_id}},
         std::move(completion));
}

void SimDevice::setNwAssistanceRefPosition(const gnss::Emergency::Cplane::ReferenceLocation& location,
                                           Completion completion) {
  simple("setNwAssistanceRefPosition",
         {{"shapeType", location.shape_type},
          {"latitude", location.latitude},
          {"longitude", location.longitude},
          {"altitude", location.altitude},
          {"sessionId", location.session_id}},
         std::move(completion));
}

void SimDevice::setNwAssistanceGpsEphemeris(const gnss::Emergency::Cplane::GpsNavigationModel& model,
                                            Completion completion) {
  simple("setNwAssistanceGpsEphemeris", {{"nrOfSats", model.nr_of_sats}, {"sessionId", model.session_id}},
         std::move(completion));
}

void SimDevice::setNwAssistanceGpsAcquisition(const gnss::Emergency::Cplane::GpsAcqAssistance& acquisition,
                                              Completion completion) {
  simple("setNwAssistanceGpsAcquisition",
         {{"gpsTow", acquisition.gps_tow}, {"nrOfSats", acquisition.nr_of_sats}, {"sessionId", acquisition.session_id}},
         std::move(completion));
}

void SimDevice::setFtAssistanceNeededReport(FtAssistanceNeededCallback callback, Completion completion) {
  simple("setFtAssistanceNeededReport", {{"callback", callback != nullptr}}, std::move(completion),
         [this, callback = std::move(callback)]() mutable { fFtAssistanceNeeded = std::move(callback); });
}

void SimDevice::injectFtAssistance(const gnss::Emergency::Cplane::CellFTAssistance& assistance,
                                   Completion completion) {
  simple("injectFtAssistance",
         {{"result", resultName(assistance.result)}, {"networkType", assistance.network_type}},
         std::move(completion));
}

int SimDevice::decodeSuplInit(const std::vector<uint8_t>& message, gnss::Emergency::Supl::Init& init) {
  const json config = fScenario.value("decodeSuplInit", json::object());
  int decoded = message.empty() ? 0 : valueOr(config, "returns", 1);
  if (decoded != 0) {
    init.pos_method = valueOr(config, "posMethod", 0);
    init.qop.is_valid = true;
    init.qop.horizontal_accuracy = static_cast<uint8_t>(valueOr(config, "horizontalAccuracy", 20));
    init.notification.is_valid = true;
    init.notification.emergency_call_location_present = true;
  }
  fTrace->record("call", "decodeSuplInit",
                 {{"message", hex(message.data(), message.size())}, {"returns", decoded}});
  return decoded;
}

void SimDevice::setSuplInit(const std::vector<uint8_t>& message, const gnss::Emergency::Supl::Context& context,
                            Completion completion) {
  std::string server = context.supl_server;
  int port = context.supl_port;
  simple("setSuplInit",
         {{"message", hex(message.data(), message.size())},
          {"suplServer", server},
          {"suplPort", port},
          {"enableMsa", context.enable_msa},
          {"enableLppRel13WlanMeas", context.enable_lpp_rel13_wlan_meas},
          {"heloEnabled", context.config.helo_enabled}},
         std::move(completion), [this, server, port] { runSuplSequence(server, port); });
}

void SimDevice::setSuplInitWithoutContext(const std::vector<uint8_t>& message, Completion completion) {
  simple("setSuplInitWithoutContext", {{"message", hex(message.data(), message.size())}}, std::move(completion),
         [this] { runSuplSequence("", 0); });
}

void SimDevice::setSuplLocationIdNeededReport(LocationIdNeededCallback callback, Completion completion) {
  simple("setSuplLocationIdNeededReport", {{"callback", callback != nullptr}}, std::move(completion),
         [this, callback = std::move(callback)]() mutable { fLocationIdNeeded = std::move(callback); });
}

void SimDevice::setSuplLocationId(const gnss::Emergency::Supl::LocationId& locationId, Completion completion) {
  simple("setSuplLocationId",
         {{"cellType", locationId.cell_type},
          {"lteCells", locationId.lte_cell_info_vect.size()},
          {"gsmCells", locationId.gsm_cell_info_vect.size()},
          {"wcdmaCells", locationId.wcdma_cell_info_vect.size()}},
         std::move(completion));
}

void SimDevice::abortSuplSession(Completion completion) {
  simple("abortSuplSession", json::object(), std::move(completion));
}

void SimDevice::setSuplSessionStatusReport(SuplSessionStatusCallback callback, Completion completion) {
  simple("setSuplSessionStatusReport", {{"callback", callback != nullptr}}, std::move(completion),
         [this, callback = std::move(callback)]() mutable { fSuplStatus = std::move(callback); });
}

void SimDevice::setSuplWlanMeasurementNeededReport(WlanMeasurementNeededCallback callback, Completion completion) {
  simple("setSuplWlanMeasurementNeededReport", {{"callback", callback != nullptr}}, std::move(completion),
         [this, callback = std::move(callback)]() mutable { fWlanNeeded = std::move(callback); });
}

void SimDevice::setSuplWlanMeasurements(const gnss::Emergency::Supl::WlanMeasurementList& measurements,
                                        Completion completion) {
  simple("setSuplWlanMeasurements", {{"result", measurements.result}, {"count", measurements.meas.size()}},
         std::move(completion));
}

// --- worker-side behaviour ---------------------------------------------------

void SimDevice::beginSession(bool emergency) {
  if (emergency) {
    fEmergencyRunning = true;
  } else {
    fRunning = true;
  }
  if (fServices.comm && !fServices.comm->isOpen()) {
    bool opened = fServices.comm->open();
    fTrace->record("hal", "comm.open", {{"opened", opened}});
    if (opened) {
      static const uint8_t kWake[] = {0xb5, 0x62, 0x06, 0x04, 0x00, 0x00};
      bool written = fServices.comm->writeComplete(kWake, sizeof kWake);
      fTrace->record("hal", "comm.writeComplete", {{"written", written}, {"bytes", hex(kWake, sizeof kWake)}});
    }
  }
  if (fServices.nvStorage) {
    std::string marker = "session";
    bool stored = fServices.nvStorage->storeSession(1, std::vector<uint8_t>(marker.begin(), marker.end()));
    fTrace->record("hal", "nvStorage.storeSession", {{"id", 1}, {"stored", stored}});
  }
  log(GnssHal::LogLevel(4), emergency ? "gnsssim,emergency session started" : "gnsssim,session started");
  runExtensions();
  fSessionStartNs = continuousNs();
  fEpochIndex = 0;
  fClockJumpNs = 0;
  scheduleEpoch(++fEpochGeneration);
}

void SimDevice::scheduleEpoch(uint64_t generation) {
  const json& epochs = sectionOf(fScenario, "epochs");
  double rate = valueOr(epochs, "rateHz", 1.0);
  uint64_t period = rate > 0 ? static_cast<uint64_t>(1000.0 / rate) : 1000;
  uint64_t count = valueOr(epochs, "count", uint64_t{0});
  // Fast epochs: `burst` epochs back to back at each tick.
  uint64_t burst = std::max<uint64_t>(1, valueOr(epochs, "burst", uint64_t{1}));
  fWorker.post(
      [this, generation, count, burst, period] {
        if (generation != fEpochGeneration || !(fRunning || fEmergencyRunning)) return;
        uint64_t due = burst;
        if (burst > 1) {
          // Under load a tick comes late: it emits what the nominal rate
          // owes since the session started, at most four bursts.
          const uint64_t ticks = (continuousNs() - fSessionStartNs) / (std::max<uint64_t>(1, period) * 1'000'000) + 1;
          due = std::min(ticks * burst > fEpochIndex ? ticks * burst - fEpochIndex : 0, 4 * burst);
        }
        for (uint64_t i = 0; i < due && (count == 0 || fEpochIndex < count); ++i) emitEpoch();
        if (count == 0 || fEpochIndex < count) scheduleEpoch(generation);
      },
      period);
}

void SimDevice::emitEpoch() {
  const json& epochs = sectionOf(fScenario, "epochs");
  const json& clockConfig = sectionOf(fScenario, "receiverClock");
  const uint64_t now = continuousNs();
  const double rate = valueOr(epochs, "rateHz", 1.0);
  const double dt = rate > 0 ? 1.0 / rate : 1.0;
  ++fEpochIndex;
  const uint64_t logLines = valueOr(epochs, "logLines", uint64_t{0});
  for (uint64_t line = 0; line < logLines; ++line) {
    log(GnssHal::LogLevel(4), "gnsssim,epoch," + std::to_string(fEpochIndex) + ",line," + std::to_string(line));
  }

  if (valueOr(clockConfig, "mode", std::string("steady")) == "jumpBack" &&
      fEpochIndex == valueOr(clockConfig, "jumpAtEpoch", uint64_t{3}) && fClockJumpNs == 0) {
    fClockJumpNs = valueOr(clockConfig, "jumpNs", int64_t{2000000000});
    fTrace->record("hal", "receiverClock.jumpBack", {{"epoch", fEpochIndex}, {"jumpNs", fClockJumpNs}});
  }
  const uint64_t rxClock = receiverClockNs(now);
  const uint64_t gpsNs = gpsNowNs();

  // Along the track.
  const double speed = valueOr(epochs, "speedMps", 0.0);
  const double course = valueOr(epochs, "courseDeg", 0.0);
  const double radians = course * kPi / 180.0;
  fLatitude += speed * dt * std::cos(radians) / kEarthRadiusM * 180.0 / kPi;
  fLongitude += speed * dt * std::sin(radians) / (kEarthRadiusM * std::cos(fLatitude * kPi / 180.0)) * 180.0 / kPi;

  std::unique_ptr<gnss::Fix> fix;
  if (fFlags.pvt && valueOr(epochs, "fixes", true)) {
    fix = std::make_unique<gnss::Fix>();
    fix->gpsNanoseconds = gpsNs;
    fix->gpsTimeUncertaintyNanoseconds = 20;
    fix->leapSecondsValid = true;
    fix->leapSecondsFromGpsStart = static_cast<int32_t>(kGpsMinusUtcSeconds);
    fix->receiverClockNanoseconds = rxClock;
    fix->latitude = fLatitude;
    fix->longitude = fLongitude;
    fix->altitudeWgs84 = fAltitude;
    fix->undulation = -32.0;
    const double accuracy = valueOr(epochs, "horizontalAccuracyM", 4.0);
    fix->verticalUncertainty = accuracy * 1.5;
    fix->semiMajorHorizontalUncertainty = accuracy;
    fix->semiMinorHorizontalUncertainty = accuracy * 0.8;
    fix->semiMajorAzimuth = 45;
    fix->source = 1;
    fix->reliability = 75;
    fix->gnssContent = 2;
    fix->horizontalSpeed = speed;
    fix->horizontalSpeedUncertainty = 0.3;
    fix->verticalVelocityUncertainty = 0.5;
    fix->course = speed > 0 ? course : -1;
    fix->courseUncertainty = speed > 0 ? 5 : 0;
    fix->estimationTechnology = 1;
  }

  std::vector<std::string> constellationNames;
  if (epochs.contains("constellations") && epochs["constellations"].is_array()) {
    for (const auto& name : epochs["constellations"]) constellationNames.push_back(name.get<std::string>());
  } else {
    constellationNames = {"gps", "glonass", "galileo", "beidou"};
  }
  const int perConstellation = valueOr(epochs, "satellitesPerConstellation", 6);

  std::unique_ptr<gnss::MeasurementReport> measurements;
  std::vector<gnss::SvInfo> svInfo;
  std::vector<gnss::ReceiverBandCorrections> bandCorrections;
  int satellites = 0;
  const size_t most = constellationNames.size() * static_cast<size_t>(std::max(perConstellation, 0));
  if (fFlags.svInfo) svInfo.reserve(most);
  if (fFlags.meas) {
    measurements = std::make_unique<gnss::MeasurementReport>();
    measurements->measurements.reserve(most);
    measurements->receiverClockNanoseconds = rxClock;
    measurements->offsetFromGpsNanoseconds = static_cast<int64_t>(gpsNs) - static_cast<int64_t>(rxClock);
    measurements->subNanosecondOffsetNanoseconds = 0.25f;
    measurements->offsetUncertaintyNanoseconds = 20;
    measurements->driftPpb = 12.5;
    measurements->driftUncertaintyPpb = 0.5f;
  }
  for (const auto& name : constellationNames) {
    for (const auto& constellation : kConstellations) {
      if (name != constellation.name) continue;
      if (!(fConstellations & static_cast<uint32_t>(constellation.system))) continue;
      for (int sv = 1; sv <= perConstellation; ++sv) {
        ++satellites;
        if (measurements) {
          gnss::Measurement& m = measurements->measurements.emplace_back();
          m.satelliteSystem = constellation.system;
          m.svNumber = static_cast<uint8_t>(sv);
          m.band = constellation.band;
          m.startTimeNanoseconds = rxClock - 1000000;
          m.endTimeNanoseconds = rxClock;
          m.applicabilityTimeNanoseconds = rxClock;
          m.svTimeNanoseconds = static_cast<double>(gpsNs % 604800000000000ull) - 70e6 - sv * 1e5;
          m.svTimeUncertaintyNanoseconds = 10;
          m.frequencyOffsetPpb = 100.0 * sv;
          m.frequencyOffsetUncertaintyPpb = 2;
          m.cn0DbHz = 30.0f + static_cast<float>(sv);
          m.isUsable = true;
          if (fFlags.extMeas) {
            m.extension = std::make_unique<gnss::MeasurementExtension>();
            m.extension->channel = static_cast<int16_t>(satellites);
            m.extension->coherentIntegrationMs = 20;
          }
        }
        if (fFlags.svInfo) {
          gnss::SvInfo& info = svInfo.emplace_back();
          info.satelliteSystem = constellation.system;
          info.svNumber = static_cast<uint8_t>(sv);
          info.referenceTimeNanoseconds = static_cast<double>(gpsNs);
          info.positionSource = 1;
          info.anchorPositions.push_back({static_cast<double>(gpsNs), 2.0e7 + sv, 1.0e7, 5.0e6});
          info.overTheAirFromSvHealthL1 = 1;
          if (fFlags.bandCorrections) info.bandCorrections.push_back({constellation.band, 2.5, 4.0, 1.0});
        }
      }
    }
  }
  if (fFlags.bandCorrections) {
    bandCorrections.push_back({1, 12.0, 1.5f});
    bandCorrections.push_back({7, 14.0, 1.5f});
  }
  std::unique_ptr<gnss::TimeConversionInfo> timeConversion;
  std::unique_ptr<gnss::KlobucharModelParameters> klobuchar;
  if (fFlags.timeConversion) {
    timeConversion = std::make_unique<gnss::TimeConversionInfo>();
    timeConversion->gps = std::make_unique<gnss::TimeConversionInfo::Gps>();
    timeConversion->gps->week = static_cast<uint16_t>(gpsNs / 604800000000000ull);
    timeConversion->gps->currentLeapSeconds = static_cast<int16_t>(kGpsMinusUtcSeconds);
    timeConversion->gps->leapSecondChangeKnowledge = 1;
    klobuchar = std::make_unique<gnss::KlobucharModelParameters>();
    klobuchar->decodeTimeFullGpsNanoseconds = gpsNs;
    klobuchar->alpha0 = 1.1e-8f;
    klobuchar->beta0 = 9.0e4f;
  }

  if (fPvtm) {
    if (fTrace->enabled()) {
      fTrace->record("callback", "pvtm",
                     {{"epoch", fEpochIndex},
                      {"fix", fix != nullptr},
                      {"latitude", fLatitude},
                      {"longitude", fLongitude},
                      {"receiverClockNs", rxClock},
                      {"measurements", measurements ? json(measurements->measurements.size()) : json(nullptr)},
                      {"extended", fFlags.extMeas},
                      {"svInfo", svInfo.size()},
                      {"bandCorrections", bandCorrections.size()},
                      {"timeConversion", timeConversion != nullptr},
                      {"klobuchar", klobuchar != nullptr}});
    }
    fPvtm(std::move(fix), std::move(measurements), std::move(svInfo), std::move(bandCorrections),
          std::move(timeConversion), std::move(klobuchar));
  }

  const json& nmea = sectionOf(fScenario, "nmea");
  if (fNmea && valueOr(nmea, "enabled", true)) {
    char gga[160];
    double latAbs = std::fabs(fLatitude), lonAbs = std::fabs(fLongitude);
    std::snprintf(gga, sizeof gga, "GPGGA,%06llu.00,%02d%07.4f,%c,%03d%07.4f,%c,1,%02d,0.9,%.1f,M,-32.0,M,,",
                  static_cast<unsigned long long>((gpsNs / 1000000000ull) % 86400), static_cast<int>(latAbs),
                  (latAbs - static_cast<int>(latAbs)) * 60.0, fLatitude >= 0 ? 'N' : 'S', static_cast<int>(lonAbs),
                  (lonAbs - static_cast<int>(lonAbs)) * 60.0, fLongitude >= 0 ? 'E' : 'W', satellites, fAltitude);
    std::vector<std::string> batch{nmeaSentence(gga), nmeaSentence("GPGSA,A,3,,,,,,,,,,,,,1.5,0.9,1.2")};
    if (fTrace->enabled()) fTrace->record("callback", "nmea", {{"epoch", fEpochIndex}, {"sentences", batch}});
    fNmea(std::move(batch));
  }

  const json& power = sectionOf(fScenario, "power");
  const uint64_t every = valueOr(power, "everyEpochs", uint64_t{1});
  if (fPower && every > 0 && fEpochIndex % every == 0) {
    auto measurement = std::make_unique<gnss::PwrMeasurement>();
    measurement->localTime = static_cast<double>(now) * 1e-9;
    measurement->measIntervalSec = dt * static_cast<double>(every);
    measurement->activeIntervalSec = measurement->measIntervalSec;
    measurement->avgPwrMw = valueOr(power, "avgPwrMw", 24.0);
    if (fTrace->enabled())
      fTrace->record("callback", "power", {{"epoch", fEpochIndex}, {"avgPwrMw", measurement->avgPwrMw}});
    fPower(std::move(measurement));
  }
}

void SimDevice::runExtensions() {
  const json config = fScenario.value("extensions", json::object());
  if (config.empty() || !fServices.extensions) return;
  if (auto* quillo = dynamic_cast<GnssHal::ExtensionsQuillo*>(fServices.extensions.get())) {
    if (config.contains("ltlRequest")) {
      GnssHal::ExtensionsQuillo::LtlInfoRequest request;
      request.info_type = valueOr(config, "ltlRequest", 0);
      fTrace->record("hal", "extensions.requestLtlInfo", {{"infoType", request.info_type}});
      quillo->requestLtlInfo(request, [trace = fTrace](const GnssHal::ExtensionsQuillo::LtlInfo& info) {
        trace->record("callback", "ltlInfo",
                      {{"success", info.success}, {"errorCode", info.error_code}, {"infoType", info.info_type}});
      });
    }
    if (config.contains("basebandReset")) {
      const json reset = config["basebandReset"];
      auto request = [this, quillo, reset] {
        fTrace->record("hal", "extensions.requestBasebandReset", reset);
        quillo->requestBasebandReset(valueOr(reset, "code", 1), valueOr(reset, "reason", std::string("sim")));
      };
      // With a delay the request comes from a thread of its own, so that the
      // session goes on while the daemon handles it.
      if (reset.contains("delayMs")) {
        if (!fBasebandResetThread.joinable()) {
          const auto delay = std::chrono::milliseconds(valueOr(reset, "delayMs", 0));
          fBasebandResetThread = std::thread([request, delay] {
            std::this_thread::sleep_for(delay);
            request();
          });
        }
      } else {
        request();
      }
    }
  }
  if (auto* tarnik = dynamic_cast<GnssHal::ExtensionsTarnik*>(fServices.extensions.get())) {
    if (valueOr(config, "recoveryStatistics", false)) {
      GnssHal::ExtensionsTarnik::RecoveryStatistics statistics;
      statistics.recovery_points.push_back({"sim.cpp", 42, "recover"});
      statistics.recovery_attempted = true;
      statistics.num_recovery_attempts = 1;
      statistics.recovered = true;
      fTrace->record("hal", "extensions.submitSoftwareRecoveryStatistics");
      tarnik->submitSoftwareRecoveryStatistics(statistics);
    }
    if (valueOr(config, "cntin", false)) {
      tarnik->setCntinStatusCb([trace = fTrace](GnssHal::ExtensionsTarnik::CntinStatus status) {
        trace->record("callback", "cntinStatus", {{"status", static_cast<int>(status)}});
      });
      fTrace->record("hal", "extensions.setCntinEnable");
      tarnik->setCntinEnable();
    }
  }
}

void SimDevice::runCplaneSequence(uint32_t sessionId) {
  const json config = fScenario.value("emergency", json::object()).value("cplane", json::object());
  namespace cp = gnss::Emergency::Cplane;
  cp::SessionInfo session;
  session.session_protocol = 0;
  session.pos_protocol = 2;
  session.session_id = sessionId;
  if (fAssistanceNeeded && valueOr(config, "assistanceNeeded", true)) {
    cp::AssistanceNeededReport report;
    report.session_info = session;
    report.assistance_request.aid_mask = 0x1f;
    gnss::Result r = fAssistanceNeeded(report);
    fTrace->record("callback", "assistanceNeeded", {{"sessionId", sessionId}, {"returned", resultName(r)}});
  }
  if (fFtAssistanceNeeded && config.contains("ftAssistanceNetworkType")) {
    cp::CellFTAssistanceRequest request;
    request.network_type = config["ftAssistanceNetworkType"].get<int32_t>();
    fTrace->record("callback", "ftAssistanceNeeded", {{"networkType", request.network_type}});
    fFtAssistanceNeeded(request);
  }
  if (fCplaneMeasurement && valueOr(config, "measurementReport", false)) {
    cp::MeasurementReport report;
    report.session_info = session;
    report.gps_measurements.nr_of_sats = 4;
    gnss::Result r = fCplaneMeasurement(report);
    fTrace->record("callback", "cplaneMeasurement", {{"sessionId", sessionId}, {"returned", resultName(r)}});
  }
  if (fCplaneMeasurementWithEstimate && valueOr(config, "measurementReportWithEstimate", false)) {
    cp::MeasurementReportWithEstimate report;
    report.session_info = session;
    report.gps_measurements.nr_of_sats = 5;
    gnss::Result r = fCplaneMeasurementWithEstimate(report);
    fTrace->record("callback", "cplaneMeasurementWithEstimate", {{"sessionId", sessionId}, {"returned", resultName(r)}});
  }
  const int positions = valueOr(config, "positionReports", 1);
  for (int i = 0; i < positions && fCplanePosition; ++i) {
    cp::PositionReport report;
    report.session_info = session;
    report.location_info.fix_type = 1;
    report.loc_estimate.shape_type = 9;
    // An injected position may be anything: the report's fields hold
    // latitudes and longitudes in range only.
    const auto inRange = [](double value, double limit) {
      return std::isfinite(value) ? std::clamp(value, -limit, limit) : 0.0;
    };
    report.loc_estimate.shape.point_altitude_uncertain_ellipsoid.point.latitude =
        static_cast<int32_t>(inRange(fLatitude, 90.0) / 90.0 * 8388608.0);
    report.loc_estimate.shape.point_altitude_uncertain_ellipsoid.point.longitude =
        static_cast<int32_t>(inRange(fLongitude, 180.0) / 360.0 * 16777216.0);
    gnss::Result r = fCplanePosition(report);
    fTrace->record("callback", "cplanePosition", {{"sessionId", sessionId}, {"returned", resultName(r)}});
  }
  if (fSummary && valueOr(config, "summary", true)) {
    gnss::Emergency::SummaryReport summary;
    summary.latitude_degrees = fLatitude;
    summary.longitude_degrees = fLongitude;
    summary.altitude_meters = fAltitude;
    summary.achieved_horizontal_uncertainty_meters = 8;
    summary.ttff_seconds = 3.5;
    summary.session_id = sessionId;
    gnss::Result r = fSummary(summary);
    fTrace->record("callback", "emergencySummary", {{"sessionId", sessionId}, {"returned", resultName(r)}});
  }
}

void SimDevice::reportSuplStatus(gnss::Emergency::Supl::Status status) {
  fTrace->record("callback", "suplSessionStatus", {{"status", static_cast<int>(status)}});
  if (!fSuplStatus) return;
  gnss::Emergency::Supl::SessionStatus report;
  report.session_id = 1;
  report.status = status;
  report.lat = fLatitude;
  report.lon = fLongitude;
  fSuplStatus(report);
}

void SimDevice::runSuplSequence(std::string server, int port) {
  using gnss::Emergency::Supl::ConnectionManager;
  using gnss::Emergency::Supl::Status;
  const json config = fScenario.value("emergency", json::object()).value("supl", json::object());
  if (server.empty()) server = valueOr(config, "server", std::string());
  if (port == 0) port = valueOr(config, "port", 0);
  reportSuplStatus(Status::kSuplInitAccepted);
  if (fLocationIdNeeded && valueOr(config, "locationIdNeeded", true)) {
    gnss::Result r = fLocationIdNeeded();
    fTrace->record("callback", "locationIdNeeded", {{"returned", resultName(r)}});
  }
  if (!fServices.supl) return;
  int32_t connected = fServices.supl->connect(server, port);
  fTrace->record("hal", "supl.connect", {{"server", server}, {"port", port}, {"returns", connected}});
  if (connected != ConnectionManager::kDone) {
    reportSuplStatus(Status::kConnSocketErr);
    return;
  }
  std::vector<uint8_t> request = unhex(valueOr(config, "request", std::string("0026020000")));
  int32_t written = fServices.supl->write(request);
  fTrace->record("hal", "supl.write", {{"bytes", hex(request.data(), request.size())}, {"returns", written}});
  reportSuplStatus(Status::kSuplPosInitSent);
  if (fWlanNeeded && valueOr(config, "wlanNeeded", false)) {
    gnss::Emergency::Supl::WlanMeasurementRequest wlan;
    wlan.response_time_seconds = static_cast<uint16_t>(valueOr(config, "wlanResponseTimeSeconds", 5));
    wlan.is_rssi_requested = true;
    gnss::Result r = fWlanNeeded(wlan);
    fTrace->record("callback", "wlanMeasurementNeeded", {{"returned", resultName(r)}});
  }
  // read() never blocks: poll for the server's answer.
  std::vector<uint8_t> reply;
  int32_t received = 0;
  const uint64_t deadline = continuousNs() + valueOr(config, "readTimeoutMs", uint64_t{5000}) * 1000000ull;
  while (received == 0 && continuousNs() < deadline) {
    received = fServices.supl->read(reply);
    if (received == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  fTrace->record("hal", "supl.read", {{"bytes", received > 0 ? hex(reply.data(), reply.size()) : ""}, {"returns", received}});
  int32_t closed = fServices.supl->close();
  fTrace->record("hal", "supl.close", {{"returns", closed}});
  reportSuplStatus(received > 0 ? Status::kSuplEndReceived : Status::kReadSocketErr);
  if (fSummary) {
    gnss::Emergency::SummaryReport summary;
    summary.latitude_degrees = fLatitude;
    summary.longitude_degrees = fLongitude;
    summary.session_type = 1;
    summary.session_id = 1;
    gnss::Result r = fSummary(summary);
    fTrace->record("callback", "emergencySummary", {{"sessionId", 1}, {"returned", resultName(r)}});
  }
}

}  // namespace gnsssim
