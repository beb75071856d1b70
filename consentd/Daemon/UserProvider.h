#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "consentd/Daemon/User.h"
#include "consentd/Mercuvo/PVMPromise.h"

namespace consentd {

// Where answers get their credentials: the active cloud account with its
// biometric token, else a password prompt; and, for an in-person approval,
// a password prompt that offers the last approver's user name
// ("previousLocalApprovalUsername" in the daemon's defaults). Class methods
// only. Users carrying a password or token are never logged or stored.
// Threads: any task thread; promises settle on the biometrics store queue or
// the authentication framework's queue.
class UserProvider {
 public:
  // Action 0 approves, any other declines.
  static PVMPromise<User>::Ptr primaryPellocUserWithAction(int64_t action);
  static PVMPromise<User>::Ptr localApprovalUser();
  static std::optional<std::string> previousLocalApprovalUsername();
  static void setPreviousLocalApprovalUsername(const std::optional<std::string>& username);

 private:
  static PVMPromise<User>::Ptr _authenticateWithUsername(const std::optional<std::string>& username,
                                                         int64_t authenticationType);
};

}  // namespace consentd
