#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "consentd/Nodwell/KJError.h"

namespace consentd {

// The biometric-check framework's context. What the device offers comes from
// the configuration file
//   <root>/var/db/unlockr/Biometrics.json
//   {"available": <bool>, "biometryType": <int: 0 none, 1 fingerprint,
//    2 face>}
// (a trusted configuration file; missing or untrusted: no biometrics). The
// check itself is a "biometricCheck" request to the UI agent.
//
// Threads: a context is used by one thread at a time; evaluatePolicy()
// blocks until the user answers and must not run on the UI agent client's
// queue.
class UKContext {
 public:
  // Policy 1: the device's owner proves themselves with biometrics; the
  // only policy here.
  static constexpr int64_t kPolicyBiometricOwnerCheck = 1;

  enum class Outcome { kSuccess, kUserCancel, kFailed, kUnavailable };

  // Codes of the errors canEvaluatePolicy() gives (domain
  // "com.orvane.Unlockr").
  static constexpr int64_t kErrorUnknownPolicy = 1;
  static constexpr int64_t kErrorBiometryUnavailable = 2;
  static constexpr int64_t kErrorNoBiometryEnrolled = 3;

  // Whether `policy` can be evaluated now; when not, why in `error`.
  // Reads the configuration and sets biometryType().
  bool canEvaluatePolicy(int64_t policy, std::optional<KJError>* error = nullptr);
  // 0 until canEvaluatePolicy() found biometrics.
  int64_t biometryType() const { return fBiometryType; }

  // Asks the user for the biometric check with `reason`.
  Outcome evaluatePolicy(int64_t policy, const std::string& reason);

  static std::filesystem::path configurationFilePath();

 private:
  int64_t fBiometryType = 0;
};

}  // namespace consentd
