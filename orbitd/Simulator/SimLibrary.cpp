// The three C entry points of the simulated engine library. Nothing else is
// exported (see exports.map) and no exception leaves them.
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "orbitd/Simulator/SimDevice.h"
#include "orbitd/Sources/HAL/GnssDeviceLibrary.h"

namespace {

// The scenario named by GNSSSIM_SCENARIO, read at each use so one process
// can run several; {} when unset or unreadable.
nlohmann::json loadScenario() {
  const char* path = std::getenv("GNSSSIM_SCENARIO");
  if (!path || !*path) return nlohmann::json::object();
  std::ifstream in(path);
  nlohmann::json scenario = nlohmann::json::parse(in, nullptr, false);
  return scenario.is_object() ? scenario : nlohmann::json::object();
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
    nlohmann::json scenario = loadScenario();
    return scenario.value("libraryVersion", gnss::Device::kInterfaceVersion);
  } catch (...) {
    return gnss::Device::kInterfaceVersion;
  }
}

extern "C" __attribute__((visibility("default"))) const char* getVersionString() {
  static std::mutex mutex;
  static std::string text;
  try {
    nlohmann::json scenario = loadScenario();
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
    nlohmann::json scenario = loadScenario();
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
