#include "services/hitchtrace/Platform/HitchtraceConfig.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/AtomicFile.h"
#include "platform/log/Log.h"
#include "platform/root/Root.h"
#include "services/hitchtrace/Platform/InputFile.h"

namespace hitchtrace {

namespace {

constexpr uint64_t kDefaultBufferSizeMB = 128;
constexpr uint64_t kDefaultOncorePeriodNs = 10'000'000;
constexpr uint64_t kDefaultFullPeriodNs = 100'000'000;
constexpr uint64_t kMinOncorePeriodNs = 1'000'000;
constexpr uint64_t kMinFullPeriodNs = 10'000'000;
constexpr const char* kDefaultFilter = "C0x1,C0x21,C0x25,C0x31";

const platform::log::Handle& daemonLog() {
  return platform::log::handle("com.orvane.hitchtraced", "daemon");
}

std::filesystem::path configPath() {
  return platform::rootPath("/var/db/hitchtraced/config.json");
}

void setDefaultFilter(hitchtrace_config* config) {
  config->kdbg_filter.fill(0);
  kerntrace::trace_parse_filter(kDefaultFilter, config->kdbg_filter.data());
}

bool filterEmpty(const hitchtrace_config& config) {
  for (uint8_t byte : config.kdbg_filter) {
    if (byte != 0) return false;
  }
  return true;
}

std::string periodText(uint64_t ns) {
  return ns == 0 ? std::string("disabled") : std::to_string(ns) + " ns";
}

const char* originName(uint32_t origin) {
  switch (origin) {
    case kOriginDefault: return "default";
    case kOriginUser: return "user";
    case kOriginProfile: return "profile";
    default: return "unknown";
  }
}

}  // namespace

hitchtrace_config* hitchtrace_config_create_with_default_config() {
  auto* config = new hitchtrace_config();
  config->enabled = true;
  config->bufferSizeMB = kDefaultBufferSizeMB;
  config->oncoreSamplingPeriodNs = kDefaultOncorePeriodNs;
  config->fullSamplingPeriodNs = kDefaultFullPeriodNs;
  config->origin = kOriginDefault;
  setDefaultFilter(config);
  return config;
}

hitchtrace_config* hitchtrace_config_create_with_current_state() {
  int err = 0;
  std::string why;
  auto text = readInputFile(configPath(), kMaxConfigBytes, err, &why);
  if (!text) {
    if (err == ENOENT) return hitchtrace_config_create_with_default_config();
    daemonLog().error("cannot read configuration: %{public}s", why.c_str());
    return nullptr;
  }
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) return nullptr;
  auto* config = hitchtrace_config_create_with_default_config();
  try {
    config->enabled = json.at("enabled").get<bool>();
    config->bufferSizeMB = json.at("bufferSizeMB").get<uint64_t>();
    config->oncoreSamplingPeriodNs = json.at("oncoreSamplingPeriodNs").get<uint64_t>();
    config->fullSamplingPeriodNs = json.at("fullSystemSamplingPeriodNs").get<uint64_t>();
    config->origin = json.at("origin").get<uint32_t>();
    config->kdbg_filter.fill(0);
    std::string filter = json.at("filter").get<std::string>();
    if (!filter.empty() && kerntrace::trace_parse_filter(filter.c_str(),
                                                         config->kdbg_filter.data()) != 0) {
      throw std::runtime_error("bad filter");
    }
  } catch (const std::exception&) {
    delete config;
    return nullptr;
  }
  return config;
}

std::string hitchtrace_config_copy_description(const hitchtrace_config* config, int flags) {
  std::string filter = hitchtrace_kdbg_filter_copy_description(config);
  std::ostringstream out;
  out << "hitchtrace configuration:\n"
      << "\tenabled:                     " << (config->enabled ? "yes" : "no") << "\n"
      << "\torigin:                      " << originName(config->origin) << "\n"
      << "\tbuffer-size:                 " << config->bufferSizeMB << " MB\n"
      << "\tkerntrace-filter-descriptor: " << (filter.empty() ? "none" : filter) << "\n"
      << "\toncore-sampling-period:      " << periodText(config->oncoreSamplingPeriodNs) << "\n"
      << "\tfull-system-sampling-period: " << periodText(config->fullSamplingPeriodNs) << "\n";
  if (flags & 1) {
    uint32_t state = 0;
    const char* names[] = {"off", "foreground", "background"};
    int err = kerntrace::setting_read("kerntrace.state", state);
    out << "\tkerntrace state:             "
        << (err == ENOENT ? "off" : err != 0 || state > 2 ? "unknown" : names[state]) << "\n";
  }
  return out.str();
}

void hitchtrace_config_free(hitchtrace_config* config) { delete config; }

void hitchtrace_enabled_set(hitchtrace_config* config, bool enabled) {
  config->enabled = enabled;
}

void hitchtrace_buffer_size_set(hitchtrace_config* config, uint64_t sizeMB) {
  config->bufferSizeMB = sizeMB;
  config->origin = kOriginUser;
}

void hitchtrace_buffer_size_reset(hitchtrace_config* config) {
  config->bufferSizeMB = kDefaultBufferSizeMB;
}

void hitchtrace_kdbg_filter_clear(hitchtrace_config* config) { config->kdbg_filter.fill(0); }

void hitchtrace_kdbg_filter_reset(hitchtrace_config* config) { setDefaultFilter(config); }

void hitchtrace_kdbg_filter_subclass_set(hitchtrace_config* config, uint32_t cls, uint32_t subclass,
                                         bool enable) {
  if (cls > 255 || subclass > 255) return;
  const uint32_t bit = cls * 256 + subclass;
  if (enable) {
    config->kdbg_filter[bit / 8] |= uint8_t(1u << (bit % 8));
  } else {
    config->kdbg_filter[bit / 8] &= uint8_t(~(1u << (bit % 8)));
  }
  config->origin = kOriginUser;
}

std::string hitchtrace_kdbg_filter_copy_description(const hitchtrace_config* config) {
  return kerntrace::filter_description(config->kdbg_filter.data());
}

void hitchtrace_oncore_sampling_period_set(hitchtrace_config* config, uint64_t periodNs) {
  config->oncoreSamplingPeriodNs = periodNs;
  config->origin = kOriginUser;
}

void hitchtrace_oncore_sampling_period_reset(hitchtrace_config* config) {
  config->oncoreSamplingPeriodNs = kDefaultOncorePeriodNs;
}

void hitchtrace_full_sampling_period_set(hitchtrace_config* config, uint64_t periodNs) {
  config->fullSamplingPeriodNs = periodNs;
  config->origin = kOriginUser;
}

void hitchtrace_full_sampling_period_reset(hitchtrace_config* config) {
  config->fullSamplingPeriodNs = kDefaultFullPeriodNs;
}

uint64_t hitchtrace_min_oncore_sampling_period_allowed() { return kMinOncorePeriodNs; }
uint64_t hitchtrace_min_full_sampling_period_allowed() { return kMinFullPeriodNs; }

bool hitchtraced_store_config(const hitchtrace_config& config) {
  if (geteuid() != 0) {
    daemonLog().error("refusing configuration from uid %d: not root", int(geteuid()));
    return false;
  }
  if (config.bufferSizeMB == 0 || filterEmpty(config) ||
      (config.oncoreSamplingPeriodNs != 0 && config.oncoreSamplingPeriodNs < kMinOncorePeriodNs) ||
      (config.fullSamplingPeriodNs != 0 && config.fullSamplingPeriodNs < kMinFullPeriodNs)) {
    daemonLog().error("refusing configuration: value out of range");
    return false;
  }
  uint32_t origin = config.origin;
  if (hitchtrace_config* current = hitchtrace_config_create_with_current_state()) {
    if (current->origin == kOriginProfile) origin = kOriginProfile;
    hitchtrace_config_free(current);
  }
  nlohmann::json json = {
      {"enabled", config.enabled},
      {"bufferSizeMB", config.bufferSizeMB},
      {"filter", kerntrace::filter_description(config.kdbg_filter.data())},
      {"oncoreSamplingPeriodNs", config.oncoreSamplingPeriodNs},
      {"fullSystemSamplingPeriodNs", config.fullSamplingPeriodNs},
      {"origin", origin},
  };
  std::error_code ec;
  std::filesystem::create_directories(configPath().parent_path(), ec);
  if (std::string error = platform::writeFileAtomically(configPath(), json.dump(2) + "\n");
      !error.empty()) {
    daemonLog().error("cannot write configuration: %{public}s", error.c_str());
    return false;
  }
  // Turning capture on starts the background trace; turning it off stops it.
  uint32_t state = 0;
  int readErr = kerntrace::setting_read("kerntrace.state", state);
  if (config.enabled && (readErr == ENOENT || (readErr == 0 && state == 0))) {
    kerntrace::setting_write("kerntrace.state", 2);
  } else if (!config.enabled && readErr == 0 && state == 2) {
    kerntrace::setting_write("kerntrace.state", 0);
  }
  return true;
}

void hitchtrace_config_apply(const hitchtrace_config* config, const queues::Queue& queue,
                             std::function<void(bool)> completion) {
  hitchtrace_config copy = *config;
  queue.async([copy, completion = std::move(completion)] {
    completion(hitchtraced_store_config(copy));
  });
}

}  // namespace hitchtrace
