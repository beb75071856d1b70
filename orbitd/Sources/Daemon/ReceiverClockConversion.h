#pragma once

// The relation between the receiver's clock and the device's continuous
// clock, applied to every fix and measurement set.
class ReceiverClockConversion {
 public:
  // A receiver time placed on the continuous clock.
  struct ConvertedRxTime {
    double convMctSec = 0;     // continuous-clock seconds
    double convMctUncSec = 0;  // its uncertainty, seconds
  };
};
