#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Process facilities of the platform that the compiler service uses, as
// this system's stand-ins. Safe from any thread.
namespace shaderbuildd::platformsupport {

// The names of the process's memory-allocator zones. The probabilistic
// guard allocator's zone "ProbGuardMallocZone" is there when the process
// was started with LUMARO_GUARD_MALLOC=1.
std::vector<std::string> mallocZoneNames();

// Ends the process at once with a diagnostic reason: the reason is logged
// at fault level (platform log, "com.lumaro.platform"/"system") with its
// namespace and code, then the process aborts (no core file).
[[noreturn]] void abortWithReason(uint32_t reasonNamespace, uint64_t code, const std::string& reason,
                                  uint64_t flags);

}  // namespace shaderbuildd::platformsupport
