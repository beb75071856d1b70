#pragma once

#include <cstdint>

#include "platform/core/Value.h"

// The parameters of one accessory-authentication test, read from the
// diagnostics host's request. Used by one thread.
class FlashjackControllerHardwareAuthenticationInputs {
 public:
  static constexpr size_t kMaxChallengeLength = 20;  // base64 characters: 15 bytes

  // True when both parameters were taken; the key index is not read when the
  // challenge fails.
  bool validateAndInitializeParameters(const platform::Dictionary& parameters);

  const platform::Bytes& challenge() const { return fChallenge; }
  int32_t keyIndex() const { return fKeyIndex; }

 private:
  // Each returns true when it FAILED.
  bool applyChallengeParameter(const platform::Dictionary& parameters);
  bool applyKeyIndexParameter(const platform::Dictionary& parameters);

  platform::Bytes fChallenge;
  int32_t fKeyIndex = 0;
};
