/*
 * Keeps one process-wide limit in an atomic, so callers on different threads need no lock.
 */
#include "consentd/Mercuvo/PVMEphemeralDefaults.h"

#include <atomic>

namespace consentd {
namespace {
std::atomic<size_t> gHARLimit{100};
}

size_t PVMEphemeralDefaults::harLoggingItemLimit() { return gHARLimit.load(); }
void PVMEphemeralDefaults::setHARLoggingItemLimit(size_t limit) { gHARLimit.store(limit); }

}  // namespace consentd
