/*
 * Holds the parts of the promise template that don't depend on its result type: one log line and
 * two ready-made errors.
 */
#include "consentd/Mercuvo/PVMPromise.h"

#include <string>

#include "consentd/Mercuvo/PVMErrors.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd::promise_detail {

// Runs while the promise's mutex is held, so it must not call back into the promise.
void logSecondSettle(bool withError) {
  mercuvoLog().error("%{public}s: Promise already finished; ignoring a second %{public}s", "PVMPromise",
                     withError ? "error" : "result");
}

KJError timeoutError(uint64_t timeoutNs) {
  // Whole milliseconds only: 1,500,000 ns reads as "1 ms", and anything shorter than a millisecond
  // as "0 ms".
  return KJError(kPVMErrorTimedOut, "Timed out",
                 "The operation did not finish within " + std::to_string(timeoutNs / 1'000'000) + " ms",
                 std::nullopt, kMercuvoErrorDomain);
}

KJError emptyCompletionError() {
  return KJError(kPVMErrorUnknown, "Unknown error", "The operation gave neither a result nor an error",
                 std::nullopt, kMercuvoErrorDomain);
}

}  // namespace consentd::promise_detail
