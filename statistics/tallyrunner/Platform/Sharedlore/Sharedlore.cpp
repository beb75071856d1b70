/*
 * Turns an identifier's configured sigma and epsilon into a randomised version of a float vector.
 * parametersFor reads the configuration anew on each call. ZMTPrivatizeCustomNorm makes all its
 * refusals before the first write, then draws from the one process-wide RandomSource to perturb
 * the norm and the direction. The diagnostic function formats the same parameters and touches no
 * values. Concurrent callers share only that generator, whose mutex covers one 64-bit draw at a
 * time.
 */
#include "statistics/tallyrunner/Platform/Sharedlore/Sharedlore.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/TrustedFile.h"
#include "platform/root/Root.h"

namespace {

struct Parameters {
  double sigma = 0;
  std::optional<double> epsilon;
};

// An absent or non-numeric sigma stays 0 and means no direction noise; an absent or non-numeric
// epsilon leaves the level unrandomised. A negative sigma or an epsilon not above 0 refuses the
// identifier.
std::optional<Parameters> parametersFor(const char* identifier) {
  if (!identifier) return std::nullopt;
  auto read = platform::readTrustedFile(platform::rootPath("/etc/lumaro/sharedlore/privacy.json"), 1 << 20);
  if (!read.ok()) return std::nullopt;
  // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
  // fails the next check.
  auto json = nlohmann::json::parse(read.bytes, nullptr, false);
  if (!json.is_object() || !json.contains("identifiers") || !json["identifiers"].is_object()) return std::nullopt;
  auto it = json["identifiers"].find(identifier);
  if (it == json["identifiers"].end() || !it->is_object()) return std::nullopt;
  Parameters p;
  if (auto s = it->find("sigma"); s != it->end() && s->is_number()) p.sigma = s->get<double>();
  if (auto e = it->find("epsilon"); e != it->end() && e->is_number()) p.epsilon = e->get<double>();
  if (!std::isfinite(p.sigma) || p.sigma < 0) return std::nullopt;
  if (p.epsilon && !(*p.epsilon > 0)) return std::nullopt;
  return p;
}

// Random bytes: the system's generator, or SHA-256 of (seed, counter) after
// a test seeded it.
class RandomSource {
 public:
  void seed(uint64_t seed) {
    std::lock_guard lock(fMutex);
    fSeed = seed;
    fCounter = 0;
  }
  uint64_t next64() {
    uint64_t v = 0;
    std::lock_guard lock(fMutex);
    if (!fSeed) {
      // Without random bytes v would stay 0 and the noise would be predictable, so a failure ends
      // the process.
      if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) std::abort();
      return v;
    }
    unsigned char input[16], digest[SHA256_DIGEST_LENGTH];
    std::memcpy(input, &*fSeed, 8);
    std::memcpy(input + 8, &fCounter, 8);
    ++fCounter;
    SHA256(input, sizeof input, digest);
    std::memcpy(&v, digest, sizeof v);
    return v;
  }
  // Uniform in (0, 1).
  double uniform() { return (static_cast<double>(next64() >> 11) + 0.5) / 9007199254740992.0; }
  // Box-Muller: two uniform draws give one standard normal value. The half step in uniform() keeps
  // u1 above 0, where the logarithm would be infinite.
  double gaussian() {
    double u1 = uniform(), u2 = uniform();
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
  }
  // n must not be 0. The limit is a multiple of n: for n = 10 the six highest 64-bit values are
  // redrawn, so each remainder is equally likely.
  uint64_t below(uint64_t n) {
    // Rejection keeps the draw uniform.
    uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t v;
    do v = next64(); while (v >= limit);
    return v % n;
  }

 private:
  std::mutex fMutex;
  std::optional<uint64_t> fSeed;
  uint64_t fCounter = 0;
};

RandomSource& randomSource() {
  static RandomSource* source = new RandomSource;
  return *source;
}

}  // namespace

extern "C" int ZMTPrivatizeCustomNorm(float* values, uint64_t count, uint32_t normBinCount, const char* identifier,
                                      double maxNorm) {
  if (!values || normBinCount == 0 || !std::isfinite(maxNorm) || maxNorm < 0) return 0;
  auto params = parametersFor(identifier);
  if (!params) return 0;
  double sq = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return 0;
    sq += static_cast<double>(values[i]) * values[i];
  }
  RandomSource& random = randomSource();
  double norm = std::sqrt(sq);
  double clipped = std::min(norm, maxNorm);
  // Unbiased randomised rounding of the clipped norm to a level.
  uint64_t level = 0;
  if (maxNorm > 0) {
    // With maxNorm 1, 4 bins and norm 0.6, t is 2.4: level 2, raised to 3 with probability 0.4,
    // which averages 2.4.
    double t = clipped / maxNorm * normBinCount;
    double low = std::floor(t);
    level = static_cast<uint64_t>(low);
    if (random.uniform() < t - low) ++level;
    if (level > normBinCount) level = normBinCount;
  }
  // k-ary randomised response over the normBinCount + 1 levels.
  if (params->epsilon) {
    double keep = std::exp(*params->epsilon) / (std::exp(*params->epsilon) + normBinCount);
    if (random.uniform() >= keep) {
      // Drawing from normBinCount values and stepping over the current level reaches the others
      // equally. With 4 bins and level 2, draws 0 and 1 stand, while 2 and 3 become 3 and 4.
      uint64_t other = random.below(normBinCount);
      level = other >= level ? other + 1 : other;
    }
  }
  double levelNorm = maxNorm * static_cast<double>(level) / normBinCount;
  for (uint64_t i = 0; i < count; ++i) {
    // A zero vector has no direction, so its elements start at 0 instead of dividing by zero.
    double direction = norm > 0 ? values[i] / norm : 0.0;
    if (params->sigma > 0) direction += params->sigma * random.gaussian();
    values[i] = static_cast<float>(levelNorm * direction);
  }
  return 1;
}

extern "C" size_t ZMTDiagnosticReportingCopyString(const char* identifier, char* buffer, size_t size) {
  auto params = parametersFor(identifier);
  if (!params) return 0;
  std::string report = std::string("mechanism=custom-norm identifier=") + identifier +
                       " sigma=" + std::to_string(params->sigma) + " epsilon=" +
                       (params->epsilon ? std::to_string(*params->epsilon) : std::string("none"));
  if (buffer && size > 0) {
    size_t n = std::min(report.size(), size - 1);
    std::memcpy(buffer, report.data(), n);
    buffer[n] = '\0';
  }
  // The full length is returned even when the copy was cut short or buffer is null, so a caller
  // can ask for the size first.
  return report.size();
}

#ifdef SHAREDLORE_TEST_HOOKS
extern "C" void ZMTSeedRandomForTesting(uint64_t seed) { randomSource().seed(seed); }
#endif
