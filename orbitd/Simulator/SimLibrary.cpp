// The three C entry points of the simulated engine library. Nothing else is
// exported (see exports.map) and no exception leaves them.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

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
  nlohmann::json json = nlohmann::json::object();
  std::string problem;
};

// Every "result" and "...Result" key below `value` must name a result.
std::string resultProblem(const nlohmann::json& value, const std::string& where) {
  if (!value.is_object()) return {};
  for (const auto& [key, entry] : value.items()) {
    const std::string path = where.empty() ? key : where + "." + key;
    const bool resultKey = key == "result" || (key.size() > 6 && key.compare(key.size() - 6, 6, "Result") == 0);
    if (resultKey && !gnsssim::isResult(entry)) {
      return "key " + path + ": unknown result " + entry.dump() + " (one of " + gnsssim::resultNames() +
             " or 0 to 8)";
    }
    std::string problem = resultProblem(entry, path);
    if (!problem.empty()) return problem;
  }
  return {};
}

Scenario loadScenario() {
  Scenario scenario;
  const char* path = std::getenv("GNSSSIM_SCENARIO");
  if (!path || !*path) return scenario;
  const std::string name = std::string("scenario ") + path + ": ";
  std::ifstream in(path);
  if (!in) {
    scenario.problem = name + "cannot be read";
    return scenario;
  }
  nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded()) {
    scenario.problem = name + "is not JSON";
  } else if (!json.is_object()) {
    scenario.problem = name + "is not a JSON object";
  } else if (std::string problem = resultProblem(json, ""); !problem.empty()) {
    scenario.problem = name + problem;
  } else {
    scenario.json = std::move(json);
  }
  return scenario;
}

std::string tracePath(const nlohmann::json& scenario) {
  if (scenario.contains("trace") && scenario["trace"].is_string()) return scenario["trace"].get<std::string>();
  const char* path = std::getenv("GNSSSIM_TRACE");
  return path ? path : "";
}

template <typename T>
void take(bool leave, std::unique_ptr<T>& from, std::unique_ptr<T>& to) {
  if (!leave) to = std::move(from);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int getGnssDeviceVersion() {
  try {
    nlohmann::json scenario = loadScenario().json;
    return scenario.value("libraryVersion", gnss::Device::kInterfaceVersion);
  } catch (...) {
    return gnss::Device::kInterfaceVersion;
  }
}

extern "C" __attribute__((visibility("default"))) const char* getVersionString() {
  static std::mutex mutex;
  static std::string text;
  try {
    nlohmann::json scenario = loadScenario().json;
    if (scenario.contains("versionString") && scenario["versionString"].is_null()) return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    text = scenario.value("versionString", std::string("gnsssim 1.0"));
    return text.c_str();
  } catch (...) {
    return nullptr;
  }
}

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
      if (logger) logger->log(static_cast<GnssHal::LogLevel>(1), line);
      if (result) result(gnss::kInvalidArgument);
      return nullptr;
    }
    nlohmann::json scenario = std::move(loaded.json);
    auto trace = std::make_shared<gnsssim::SimTrace>(tracePath(scenario));
    const nlohmann::json factory = scenario.value("factory", nlohmann::json::object());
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
    device->reportConstruction(std::move(result));
    return device;
  } catch (...) {
    return nullptr;
  }
}
