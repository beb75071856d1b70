#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "services/hitchtrace/Platform/KernelTrace.h"
#include "services/hitchtrace/Platform/Queues.h"

// The capture configuration of the trace daemon hitchtraced, as its client
// library hands it out. The daemon keeps the configuration it runs with in
// "/var/db/hitchtraced/config.json" under the system root (a JSON object with
// "enabled", "bufferSizeMB", "filter" (a filter descriptor), the two periods
// "oncoreSamplingPeriodNs" and "fullSystemSamplingPeriodNs", and "origin");
// without that file it runs with the defaults. Only the effective user 0 may
// change it. Records are plain values used by one thread.
namespace hitchtrace {

inline constexpr uint32_t kOriginDefault = 0;
inline constexpr uint32_t kOriginUser = 1;
inline constexpr uint32_t kOriginProfile = 3;  // fixed by an installed configuration profile

struct hitchtrace_config {
  bool enabled = true;
  uint64_t bufferSizeMB = 0;
  uint64_t oncoreSamplingPeriodNs = 0;
  uint64_t fullSamplingPeriodNs = 0;
  uint32_t origin = kOriginDefault;
  // Bit class * 256 + subclass, least significant bit first.
  std::array<uint8_t, kerntrace::kFilterBytes> kdbg_filter{};
};

// The configuration in force, or null when the daemon's state cannot be read.
hitchtrace_config* hitchtrace_config_create_with_current_state();
hitchtrace_config* hitchtrace_config_create_with_default_config();
// Text describing the configuration over several lines; with flag 1 it also
// names the kernel's trace state.
std::string hitchtrace_config_copy_description(const hitchtrace_config* config, int flags);
void hitchtrace_config_free(hitchtrace_config* config);

void hitchtrace_enabled_set(hitchtrace_config* config, bool enabled);
void hitchtrace_buffer_size_set(hitchtrace_config* config, uint64_t sizeMB);
void hitchtrace_buffer_size_reset(hitchtrace_config* config);
void hitchtrace_kdbg_filter_clear(hitchtrace_config* config);
void hitchtrace_kdbg_filter_reset(hitchtrace_config* config);
void hitchtrace_kdbg_filter_subclass_set(hitchtrace_config* config, uint32_t cls, uint32_t subclass,
                                         bool enable);
std::string hitchtrace_kdbg_filter_copy_description(const hitchtrace_config* config);
void hitchtrace_oncore_sampling_period_set(hitchtrace_config* config, uint64_t periodNs);
void hitchtrace_oncore_sampling_period_reset(hitchtrace_config* config);
void hitchtrace_full_sampling_period_set(hitchtrace_config* config, uint64_t periodNs);
void hitchtrace_full_sampling_period_reset(hitchtrace_config* config);
// The smallest non-zero periods the daemon accepts.
uint64_t hitchtrace_min_oncore_sampling_period_allowed();
uint64_t hitchtrace_min_full_sampling_period_allowed();

// Hands the configuration to the daemon, which refuses it unless the caller
// is the effective user 0 and the values are acceptable; a configuration
// fixed by a profile keeps its origin. The completion runs on the queue with
// whether the daemon took the configuration. The record may be freed once
// this returns.
void hitchtrace_config_apply(const hitchtrace_config* config, const queues::Queue& queue,
                             std::function<void(bool)> completion);

// The daemon's side of hitchtrace_config_apply, synchronous; for tests too.
bool hitchtraced_store_config(const hitchtrace_config& config);

}  // namespace hitchtrace
