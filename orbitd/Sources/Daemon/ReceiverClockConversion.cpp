/*
 * Keeps one offset between the receiver clock and the continuous clock, with the time it was made
 * and its uncertainty. A report first checks for a clock reset, then seeds the offset from its
 * arrival time if there is none, and is converted with the offset in force. A time mark overwrites
 * the offset whatever made it.
 */
#include "orbitd/Sources/Daemon/ReceiverClockConversion.h"

#include <cmath>

#include "orbitd/Sources/Daemon/OrbitdDiagnosticReport.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"

namespace {
constexpr uint64_t kAllOnes = ~0ull;
constexpr double kDriftPerSecond = 2e-5;  // 20 ppm
}  // namespace

bool ReceiverClockConversion::isRxClockValid(uint64_t rxNs) const {
  if (rxNs != 0 && rxNs != kAllOnes) return true;
  orbitd::log::general().notice("#rxClockConv,missing rx clock,%{public}llu", static_cast<unsigned long long>(rxNs));
  return false;
}

void ReceiverClockConversion::checkRxClockForHwReset(uint64_t rxNs) {
  // The 2 s are added on the left because the unsigned difference would wrap whenever the clock
  // moves forward. With a last value of 10 s, a report at 7.9 s is a reset and one at 8 s is not.
  if (rxNs + 2000000000ull < fLastRxClockNs) {
    orbitd::log::warning().notice("#rxClockConv,reset detected,lastNs,%{public}llu,currNs,%{public}llu",
                                  static_cast<unsigned long long>(fLastRxClockNs),
                                  static_cast<unsigned long long>(rxNs));
    fRxClockToMct = 0;
    fEstimateTime = 0;
    fUncSec = 0;
    fHasEstimate = false;
  }
  fLastRxClockNs = rxNs;
}

void ReceiverClockConversion::usePvtmReceiptTime(uint64_t rxNs, double receiptSec) {
  if (fHasEstimate) return;
  // For example, an arrival at 100.5 s with a receiver clock of 40 s gives an offset of 60.334 s.
  fRxClockToMct = receiptSec - static_cast<double>(rxNs) * 1e-9 - 0.166;
  fEstimateTime = receiptSec;
  fUncSec = 0.3;
  fHasEstimate = true;
  orbitd::log::general().notice("#rxClockConv,method,receipt,rxClockToMct,%{public}.4f,uncSec,%{public}.4f",
                                fRxClockToMct, fUncSec);
}

ReceiverClockConversion::ConvertedRxTime ReceiverClockConversion::feedPvtmCallback(uint64_t rxNs, double receiptSec) {
  // The reset check has to come first: it clears fHasEstimate, so the next call can seed a new
  // offset from this same report.
  checkRxClockForHwReset(rxNs);
  usePvtmReceiptTime(rxNs, receiptSec);
  ConvertedRxTime converted;
  converted.convMctSec = static_cast<double>(rxNs) * 1e-9 + fRxClockToMct;
  // The uncertainty grows with the distance from the estimate: 0.3 s becomes 0.32 s after 1000 s.
  converted.convMctUncSec = fUncSec + std::fabs(receiptSec - fEstimateTime) * kDriftPerSecond;
  return converted;
}

void ReceiverClockConversion::feedTimemark(uint64_t rxNs, double markSec, double markUncSec) {
  if (rxNs == 0 || rxNs == kAllOnes) {
    orbitd::log::warning().notice("#rxClockConv,feedTimemark,invalid rxClockNs,%{public}llu",
                                  static_cast<unsigned long long>(rxNs));
    return;
  }
  const double offset = markSec - static_cast<double>(rxNs) * 1e-9;
  const double uncertainty = markUncSec + 0.001;
  if (fHasEstimate) {
    const double diff = offset - fRxClockToMct;
    const double allowed = fUncSec + std::fabs(markSec - fEstimateTime) * kDriftPerSecond + markUncSec + 0.001;
    // With a stored uncertainty of 0.002 s, 100 s of drift (0.002 s) and a mark uncertainty of
    // 0.001 s, `allowed` is 0.006 s, so a difference above 0.3 s is reported.
    if (std::fabs(diff) / allowed > 50) {
      constexpr const char* kFormat =
          "#rxClockConv,disagreement,%{public}.3f,%{public}.3f,newRxClockToMct,%{public}.4f,newUncSec,%{public}.4f";
      const bool thimbrel =
          fThimbrelExpected ? *fThimbrelExpected : OrbitdPlatformInfo::instance()->expectedToHaveThimbrel();
      if (thimbrel) {
        orbitd::log::general().fault(kFormat, diff, allowed, offset, uncertainty);
        orbitd::util::triggerDiagnosticReport({"Monitoring", "RxClockConv", "TimemarkInconsistency"});
      } else {
        orbitd::log::general().notice(kFormat, diff, allowed, offset, uncertainty);
      }
    }
  }
  // The newer mark wins even after a disagreement; the two estimates are not averaged.
  fRxClockToMct = offset;
  fEstimateTime = markSec;
  fUncSec = uncertainty;
  fHasEstimate = true;
  orbitd::log::general().notice("#rxClockConv,method,timemark,rxClockToMct,%{public}.4f,uncSec,%{public}.4f",
                                fRxClockToMct, fUncSec);
}
