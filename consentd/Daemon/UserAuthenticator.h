#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "consentd/Daemon/User.h"
#include "consentd/Nodwell/KJError.h"

namespace consentd {

// Authentication types of a password prompt.
inline constexpr int64_t kAuthenticationTypeLocalApprove = 0;
inline constexpr int64_t kAuthenticationTypeRemoteApprove = 1;
inline constexpr int64_t kAuthenticationTypeRemoteDecline = 2;

// Runs the password prompt through the authentication framework
// (RYAuthenticationController) and turns its results into a User with the
// typed password. Class methods only. The password is never logged.
// Threads: any thread; the completion runs on the framework's queue.
class UserAuthenticator {
 public:
  using Completion = std::function<void(std::optional<User> user, std::optional<KJError> error)>;

  static void authenticateWithUsername(const std::optional<std::string>& username, int64_t authenticationType,
                                       Completion completion);
};

}  // namespace consentd
