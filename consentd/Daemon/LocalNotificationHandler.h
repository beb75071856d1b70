#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "consentd/Alertry/YUNotificationCenter.h"
#include "consentd/Daemon/Request.h"

namespace consentd {

inline constexpr const char* kLocalNotificationSourceIdentifier = "com.orvane.nodwell.notifications";
// How long a request's notification lives: three days.
inline constexpr double RequestLifetime = 259200.0;
// Destination masks of sounded and silent notifications.
inline constexpr uint64_t kNotificationDestinationsSounded = 15;
inline constexpr uint64_t kNotificationDestinationsSilent = 6;

// Shows requests and answers as notifications of the source
// "com.orvane.nodwell.notifications", one per request identifier, each
// carrying the request's dictionary form; routes a tap to the approver's or
// requester's tap task. Keeps no list of its own: presentedRequests asks
// the center.
//
// Threads: no mutable state after start(); every method may be called from
// any thread (push queue, task threads, the center's queue). The center's
// completions and the delegate call run on the center's queue and only log
// or start tasks; the delegate's completion handler runs once per tap, after
// its task finished.
class LocalNotificationHandler : public YUNotificationCenterDelegate {
 public:
  static LocalNotificationHandler& sharedHandler();

  // Creates the center, becomes its delegate and asks for taps. The daemon
  // calls it once; a later call makes a new center over the same kept
  // notifications (as after a restart).
  void start();
  // Null until start().
  std::shared_ptr<YUNotificationCenter> notificationCenter() const;

  void presentNotificationWithRequest(const Request& request, bool silently);
  void dismissNotificationWithIdentifier(const std::optional<std::string>& identifier);
  std::optional<Request> retrieveRequestWithIdentifier(const std::string& identifier);
  // One request per delivered notification, in the center's order; a
  // notification whose user info makes no request is left out.
  std::vector<Request> presentedRequests();

  void userNotificationCenter(YUNotificationCenter& center, const YUNotificationResponse& response,
                              std::function<void()> completionHandler) override;

  // The content of a request's notification.
  static YUNotificationContent _notificationContentWithRequest(const Request& request, bool silently);

  LocalNotificationHandler(const LocalNotificationHandler&) = delete;
  LocalNotificationHandler& operator=(const LocalNotificationHandler&) = delete;

 private:
  LocalNotificationHandler() = default;
  void _presentNotificationWithRequest(const Request& request, bool silently);
  void _replaceNotificationWithRequest(const Request& request);
  void _handleApproverRequest(const Request& request, std::function<void()> completionHandler);
  void _handleRequesterRequest(const Request& request, std::function<void()> completionHandler);
  void _handleUnknownRequestIdentifier(const std::string& identifier, std::function<void()> completionHandler);

  mutable std::mutex fMutex;
  std::shared_ptr<YUNotificationCenter> fNotificationCenter;  // guarded by fMutex
};

}  // namespace consentd
