#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "consentd/Mercuvo/PVMPromise.h"
#include "platform/dispatch/Queue.h"

namespace consentd {

// Biometric opt-in states ("biometricsState" in the daemon's defaults).
inline constexpr int64_t kBiometricsStateUndecided = 0;
inline constexpr int64_t kBiometricsStateDeclined = 1;
inline constexpr int64_t kBiometricsStateEnabled = 2;

// Whether the approver's biometric token may be stored and used: the
// user's opt-in, asked once with a dialog, and the device's biometrics; the
// token's keychain work on one serial queue. Class methods only.
//
// Threads: the state is read and written on the caller's thread; every
// keychain operation runs, in submission order, on storeQueue()
// ("com.orvane.Nodwell.BiometricsHandler"); storeToken and removeToken
// return at once, and the promise of retreiveTokenWithAction settles on the
// store queue. The token is never logged.
class BiometricsHandler {
 public:
  static int64_t state();
  static void setState(int64_t state);
  static bool isSupported();

  // The token, or one of "Biometrics are not supported", "Biometrics are not
  // enabled", "Biometrics token not found".
  static PVMPromise<std::string>::Ptr retreiveTokenWithAction(int64_t action);
  // Stores a token the server returned, asking for the opt-in first when
  // undecided; refusals are only logged.
  static void storeToken(const std::string& token);
  static void removeToken();
  // State 0, and the token removed.
  static void reset();

  static const platform::dispatch::Queue& storeQueue();

 private:
  static void _presentBiometricsDialogWithCompletion(std::function<void(int64_t state)> completion);
  static int64_t _biometryType();
  static void _removeToken();
  static void _retreiveTokenWithAction(int64_t action, std::function<void(std::optional<std::string>)> completion);
  static void _storeToken(const std::string& token);
};

}  // namespace consentd
