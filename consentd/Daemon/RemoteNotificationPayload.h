#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "consentd/Nodwell/KJError.h"
#include "platform/core/Value.h"

namespace consentd {

inline constexpr const char* NotificationKeyDSID = "0";
inline constexpr const char* NotificationKeyIdentifier = "8";
inline constexpr const char* NotificationKeyStatus = "9";

// The values a push payload carries, as the remote-notification tasks read
// them. Plain functions; any thread.
struct RemoteNotificationPayload {
  // "8" when it is a string.
  static std::optional<std::string> requestIdentifier(const platform::Value& payload);
  // "9" read as an integer (a number or a decimal text); -2 otherwise.
  static int64_t requestStatus(const platform::Value& payload);
  // The payload error for a status of -2 or a missing identifier, else none.
  static std::optional<KJError> check(const platform::Value& payload);
};

}  // namespace consentd
