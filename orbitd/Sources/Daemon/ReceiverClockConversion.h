#pragma once

#include <cstdint>
#include <optional>

// The relation between the receiver's clock and the device's continuous
// clock, applied to every fix and measurement set. It starts from the
// arrival time of a PVTM report and is replaced by each time mark; a
// receiver clock that goes back by more than 2 s drops it.
//
// Threads: not synchronised; the device manager uses it only on its device
// queue.
class ReceiverClockConversion {
 public:
  // A receiver time placed on the continuous clock.
  struct ConvertedRxTime {
    double convMctSec = 0;     // continuous-clock seconds
    double convMctUncSec = 0;  // its uncertainty, seconds
  };

  // `thimbrelExpected` decides whether a disagreeing time mark is a fault
  // with a diagnostic report or only logged; nullopt asks the platform
  // (OrbitdPlatformInfo::expectedToHaveThimbrel) when it matters.
  explicit ReceiverClockConversion(std::optional<bool> thimbrelExpected = std::nullopt)
      : fThimbrelExpected(thimbrelExpected) {}

  // True unless rxNs is 0 or all ones (logged as a missing clock).
  bool isRxClockValid(uint64_t rxNs) const;
  // A PVTM report's receiver clock and its arrival (continuous seconds).
  ConvertedRxTime feedPvtmCallback(uint64_t rxNs, double receiptSec);
  void checkRxClockForHwReset(uint64_t rxNs);
  void usePvtmReceiptTime(uint64_t rxNs, double receiptSec);
  // A time mark: the receiver clock at the mark, the mark's continuous time
  // and its uncertainty (seconds).
  void feedTimemark(uint64_t rxNs, double markSec, double markUncSec);

  // Back to the initial state: no estimate, no last receiver clock (a
  // regular START).
  void reset() { *this = ReceiverClockConversion(fThimbrelExpected); }

  double rxClockToMct() const { return fRxClockToMct; }
  double estimateTime() const { return fEstimateTime; }
  double uncSec() const { return fUncSec; }
  uint64_t lastRxClockNs() const { return fLastRxClockNs; }
  bool hasEstimate() const { return fHasEstimate; }

 private:
  std::optional<bool> fThimbrelExpected;
  double fRxClockToMct = 0;  // continuous minus receiver seconds
  double fEstimateTime = 0;  // continuous seconds
  double fUncSec = 0;
  uint64_t fLastRxClockNs = 0;
  bool fHasEstimate = false;
};
