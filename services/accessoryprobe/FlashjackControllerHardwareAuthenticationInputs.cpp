#include "services/accessoryprobe/FlashjackControllerHardwareAuthenticationInputs.h"

#include "platform/core/Text.h"
#include "services/accessoryprobe/Probeweave/YKDiagnosticController.h"

bool FlashjackControllerHardwareAuthenticationInputs::validateAndInitializeParameters(
    const platform::Dictionary& parameters) {
  if (applyChallengeParameter(parameters)) return false;
  return !applyKeyIndexParameter(parameters);
}

bool FlashjackControllerHardwareAuthenticationInputs::applyChallengeParameter(const platform::Dictionary& parameters) {
  bool failed = false;
  auto text = probeweave::yk_stringFromRequiredKey(parameters, "challenge", kMaxChallengeLength, &failed);
  if (failed || !text) return true;
  auto bytes = platform::decodeBase64(*text);
  if (!bytes) return true;
  fChallenge = std::move(*bytes);
  return false;
}

bool FlashjackControllerHardwareAuthenticationInputs::applyKeyIndexParameter(const platform::Dictionary& parameters) {
  bool failed = false;
  auto number = probeweave::yk_numberFromRequiredKey(parameters, "keyIndex", 0, 1, &failed);
  if (!failed && number) fKeyIndex = static_cast<int32_t>(number->int64Value());
  return failed;
}
