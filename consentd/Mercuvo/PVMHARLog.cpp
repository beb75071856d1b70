/*
 * Appends request records under a mutex and drops the oldest once the count passes the limit.
 */
#include "consentd/Mercuvo/PVMHARLog.h"

#include "consentd/Mercuvo/PVMEphemeralDefaults.h"

namespace consentd {

void PVMHARLog::add(PVMHARLogEntry entry) {
  // The limit is read on each add, so a lowered limit trims old entries at the next add, and zero
  // leaves the log empty.
  size_t limit = PVMEphemeralDefaults::harLoggingItemLimit();
  std::lock_guard lock(fMutex);
  fEntries.push_back(std::move(entry));
  while (fEntries.size() > limit) fEntries.pop_front();
}

std::vector<PVMHARLogEntry> PVMHARLog::entries() const {
  std::lock_guard lock(fMutex);
  return {fEntries.begin(), fEntries.end()};
}

}  // namespace consentd
