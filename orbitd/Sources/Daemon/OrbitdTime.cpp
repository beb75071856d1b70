#include "orbitd/Sources/Daemon/OrbitdTime.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <string>

#include "orbitd/Sources/Daemon/OrbitdLog.h"

namespace orbitd::util {
namespace {

constexpr const char* kUtilSource = "Sources/Daemon/OrbitdUtil";

[[noreturn]] void tickInfoAssertion(const char* text, int line) {
  log::general().fault("%{public}s", text);
  platform::log::assertionFailure(log::general(), kUtilSource, line, "getTickToNsInfo");
}

uint32_t greatestCommonDivisor(uint32_t a, uint32_t b) {
  while (b != 0) {
    const uint32_t rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

const TickToNsInfo& processTickToNsInfo() {
  static std::once_flag once;
  static TickToNsInfo info;
  std::call_once(once, [] {
    const platform::clock::Timebase base = platform::clock::timebase();
    info = makeTickToNsInfo(base.numer, base.denom);
  });
  return info;
}

std::atomic<int32_t> gBuildWeek{0};

}  // namespace

TickToNsInfo makeTickToNsInfo(uint32_t numerator, uint32_t denominator) {
  const uint32_t divisor = greatestCommonDivisor(numerator, denominator);
  if (divisor == 0) tickInfoAssertion("gcd result is zero", __LINE__);
  TickToNsInfo info;
  info.numerator = numerator / divisor;
  info.denominator = denominator / divisor;
  if (info.denominator == 0) tickInfoAssertion("info.denominator is zero", __LINE__);
  if (info.numerator == 0) tickInfoAssertion("info.numerator is zero", __LINE__);
  const uint64_t product = info.numerator * info.denominator;
  if (product > 380) {
    info.precisionReductionBits = 8;
    if (product >= 97280) {
      log::general().error("#orbitdUtil,Cannot protect against overflow in tick to ns");
    } else {
      log::general().info("#orbitdUtil,Reducing tick to ns precision to avoid overflow risk");
    }
  }
  log::general().debug("#orbitdUtil,Tick to ns info,Numerator,%llu,Denominator,%llu,PrecisionReductionBits,%d",
                       static_cast<unsigned long long>(info.numerator),
                       static_cast<unsigned long long>(info.denominator), info.precisionReductionBits);
  return info;
}

uint64_t convertTicksToNs(const TickToNsInfo& info, uint64_t ticks) {
  if (info.denominator == 0) return 0;
  const int shift = info.precisionReductionBits;
  // 128 bits: ticks x numerator cannot overflow, and a result beyond 64 bits
  // saturates rather than wrapping to a small time.
  unsigned __int128 ns = static_cast<unsigned __int128>(ticks >> shift) * info.numerator / info.denominator;
  ns <<= shift;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  return ns > kMax ? kMax : static_cast<uint64_t>(ns);
}

uint64_t getContinuousTimeNs() { return platform::clock::continuousNs(); }

uint64_t getAbsoluteTimeNs() { return platform::clock::absoluteNs(); }

uint64_t convertAbsTimeInTicksToNs(uint64_t ticks) { return convertTicksToNs(processTickToNsInfo(), ticks); }

bool getCurrentContinuousMinusAbsoluteNanoseconds(uint64_t& out) {
  const platform::clock::ContinuousAbsolute pair = platform::clock::sampleContinuousAbsolute();
  if (pair.continuousNs < pair.absoluteNs) {
    log::general().error("#orbitdUtil,invalid tick relationship,abs,%{public}llu,cont,%{public}llu",
                         static_cast<unsigned long long>(pair.absoluteNs),
                         static_cast<unsigned long long>(pair.continuousNs));
    return false;
  }
  out = pair.continuousNs - pair.absoluteNs;
  return true;
}

int32_t gpsWeekFromDateText(std::string_view text) {
  const std::string copy(text);
  std::tm parsed;
  std::memset(&parsed, 0, sizeof parsed);
  const char* end = ::strptime(copy.c_str(), "%b %d %Y %H:%M:%S", &parsed);
  if (end == nullptr) return 0;
  const time_t seconds = std::mktime(&parsed);
  if (seconds < 0) return 0;
  // The GPS epoch (1980-01-06) and three days more.
  const double week = (static_cast<double>(seconds) - 315964800.0 - 259200.0) / 604800.0;
  return static_cast<int32_t>(week);
}

int32_t getGpsWeekFromBuildDate() {
  const int32_t cached = gBuildWeek.load(std::memory_order_relaxed);
  if (cached > 0) return cached;
  const int32_t week = gpsWeekFromDateText(__DATE__ " " __TIME__);
  if (week > 0) gBuildWeek.store(week, std::memory_order_relaxed);
  return week;
}

}  // namespace orbitd::util
