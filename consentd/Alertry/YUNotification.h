#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace consentd {

// Interruption levels of a notification.
inline constexpr int64_t kYUInterruptionLevelQuiet = 0;
inline constexpr int64_t kYUInterruptionLevelNormal = 1;  // the default
inline constexpr int64_t kYUInterruptionLevelUrgent = 2;

// The sound a notification plays unless told otherwise, and the action
// identifier of a plain tap on it.
inline constexpr const char* kYUStandardSound = "default";
inline constexpr const char* kYUTapActionIdentifier = "default";

// What a notification shows. Plain data; any thread. Dates are calendar
// seconds since 2001.
struct YUNotificationContent {
  std::optional<std::string> title;
  std::optional<std::string> body;
  double date = 0;
  std::optional<double> expirationDate;
  platform::Dictionary userInfo;
  bool hasDefaultAction = false;
  int64_t interruptionLevel = kYUInterruptionLevelNormal;
  bool shouldAuthenticateDefaultAction = false;
  bool shouldBackgroundDefaultAction = false;
  bool shouldPreventNotificationDismissalAfterDefaultAction = false;
  std::optional<std::string> sound;  // none: silent

  platform::Value toValue() const;
  static YUNotificationContent fromValue(const platform::Value& value);
};

// A notification to show at once (no trigger), at most one per identifier.
struct YUNotificationRequest {
  std::string identifier;
  YUNotificationContent content;
  uint64_t destinations = 0;  // bit mask of where it shows
};

// A delivered notification.
struct YUNotification {
  YUNotificationRequest request;
  double deliveredDate = 0;
};

// The user acted on a notification.
struct YUNotificationResponse {
  YUNotification notification;
  std::string actionIdentifier = kYUTapActionIdentifier;
};

}  // namespace consentd
