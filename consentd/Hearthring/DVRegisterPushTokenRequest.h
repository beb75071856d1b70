#pragma once

#include <functional>
#include <optional>
#include <string>

#include "consentd/Nodwell/KJError.h"

namespace consentd {

// The family-sharing framework's registration of a device push token.
//
// The family-sharing service is reached on the local IPC service
// kDVRegistrationServiceName with one message and its reply:
//   request {"request": "registerPushToken", "pushToken": data,
//            "usernameOrDSID": string, "passwordOrToken": string}
//   reply   {} on success, or {"error": {"code", "title", "message"}}
// The credentials go out only to a peer that holds the service's
// entitlement kDVRegistrationServiceEntitlement; any other listener of the
// name gets nothing and the request fails.
//
// Threads: any thread; the completion runs once, on a queue of its own.
inline constexpr const char* kDVRegistrationServiceName = "com.orvane.hearthring";
inline constexpr const char* kDVRegistrationServiceEntitlement = "com.orvane.hearthring.service";
inline constexpr const char* kDVErrorDomain = "com.orvane.Hearthring";

class DVRegisterPushTokenRequest {
 public:
  using Completion = std::function<void(std::optional<KJError> error)>;

  explicit DVRegisterPushTokenRequest(std::string pushToken) : fPushToken(std::move(pushToken)) {}

  void setUsernameOrDSID(std::string value) { fUsernameOrDSID = std::move(value); }
  void setPasswordOrToken(std::string value) { fPasswordOrToken = std::move(value); }

  void startRequestWithCompletionHandler(Completion completion) const;

 private:
  std::string fPushToken;
  std::string fUsernameOrDSID;
  std::string fPasswordOrToken;
};

}  // namespace consentd
