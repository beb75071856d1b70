#pragma once

#include <stddef.h>
#include <stdint.h>

// The federated-learning framework's privatization mechanism, a shared
// library that the service loads by path at run time.
//
// ZMTPrivatizeCustomNorm privatizes `count` floats in place, as a local
// differential-privacy mechanism that treats norm and direction separately:
//  1. clip the L2 norm to maxNorm;
//  2. quantise the norm to one of the levels j * maxNorm / normBinCount
//     (j = 0 .. normBinCount) by unbiased randomised rounding;
//  3. randomise the level by k-ary randomised response with the
//     identifier's epsilon (keep it with probability e^eps / (e^eps + K),
//     else any other level uniformly; no epsilon: keep it);
//  4. add Gaussian noise of the identifier's sigma to every element of the
//     unit direction, and scale the noisy direction by the level's norm.
// Parameters per identifier come from the trusted configuration file
// "/etc/lumaro/sharedlore/privacy.json" under the system root:
//   {"identifiers": {"com.orvane.obrin.vocal": {"sigma": 0.05, "epsilon": 2.0}}}
// Random draws come from the system's cryptographic generator. Returns
// non-zero on success; 0, leaving the values unchanged, for a non-finite
// value, normBinCount 0, a non-finite or negative maxNorm, or an identifier
// without parameters. Safe from any thread.
//
// ZMTDiagnosticReportingCopyString writes the diagnostic report of an
// identifier (its mechanism parameters, never data) as a NUL-terminated
// string into buffer (at most size bytes) and returns the report's length,
// or 0 when the identifier has no parameters.
//
// ZMTSeedRandomForTesting makes every later draw come from a deterministic
// generator of that seed. It exists only in the tests' build of the library
// (SHAREDLORE_TEST_HOOKS), never in the one the service loads, so no process
// can make the noise predictable.
extern "C" {
int ZMTPrivatizeCustomNorm(float* values, uint64_t count, uint32_t normBinCount, const char* identifier,
                           double maxNorm);
size_t ZMTDiagnosticReportingCopyString(const char* identifier, char* buffer, size_t size);
#ifdef SHAREDLORE_TEST_HOOKS
void ZMTSeedRandomForTesting(uint64_t seed);
#endif
}
