/*
 * Reports allocator zone names from an environment variable, and ends the process with a logged
 * reason.
 */
#include "services/shaderbuildd/Platform/ProcessSupport.h"

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "platform/system/SystemLog.h"

namespace shaderbuildd::platformsupport {

std::vector<std::string> mallocZoneNames() {
  std::vector<std::string> zones = {"DefaultZone"};
  const char* guard = std::getenv("LUMARO_GUARD_MALLOC");
  // Only the exact text "1" adds the zone; "true" or "01" does not.
  if (guard && std::strcmp(guard, "1") == 0) zones.push_back("ProbGuardMallocZone");
  return zones;
}

void abortWithReason(uint32_t reasonNamespace, uint64_t code, const std::string& reason, uint64_t flags) {
  // Logged first, since nothing after std::abort runs.
  platform::system::systemLog().fault("abort with reason: namespace %u, code %llu, flags %llu: %{public}s",
                                      reasonNamespace, static_cast<unsigned long long>(code),
                                      static_cast<unsigned long long>(flags), reason.c_str());
  // A zero core size limit has to be set before the abort to keep it from leaving a core file.
  struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
  std::abort();
}

}  // namespace shaderbuildd::platformsupport
