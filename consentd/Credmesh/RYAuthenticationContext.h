#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace consentd {

// Keys of the results of a successful sign-in.
inline constexpr const char* RYAuthenticationDSIDKey = "DSID";
inline constexpr const char* RYAuthenticationPasswordKey = "password";
inline constexpr const char* RYAuthenticationUsernameKey = "username";

// What a sign-in asks of the user: the settings of the authentication
// framework's sign-in context. Plain data; any thread.
struct RYAuthenticationContext {
  int64_t authenticationType = 0;
  int64_t serviceType = 0;
  bool ephemeral = false;
  bool proxyingForApp = false;
  bool isUsernameEditable = true;
  bool shouldAllowOrvaneIDCreation = true;
  std::optional<std::string> username;
  std::optional<std::string> passwordPromptTitle;
  std::optional<std::string> reason;
};

}  // namespace consentd
