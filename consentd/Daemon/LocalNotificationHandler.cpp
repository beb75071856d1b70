#include "consentd/Daemon/LocalNotificationHandler.h"

#include "consentd/Daemon/ApproverLocalNotificationTask.h"
#include "consentd/Daemon/RequesterLocalNotificationTask.h"
#include "consentd/Nodwell/KJDescription.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/clock/Clock.h"

namespace consentd {
namespace {

constexpr const char* kClass = "LocalNotificationHandler";
const platform::log::Handle& log() { return KJLogConfig::sharedDaemonConfig(); }

// What a tapped notification's user info gives: its request, or an empty
// one of status 0 when the dictionary makes none.
Request requestOfUserInfo(const platform::Dictionary& userInfo) {
  std::optional<Request> request = Request::initWithDictionary(platform::Value(userInfo));
  if (request) return *request;
  return Request(0, "", "", RequestLocalizations(std::nullopt, std::nullopt, std::nullopt, std::nullopt), false,
                 std::nullopt, std::nullopt, std::nullopt, kRequestStatusDeclined);
}

}  // namespace

LocalNotificationHandler& LocalNotificationHandler::sharedHandler() {
  static LocalNotificationHandler* handler = new LocalNotificationHandler();
  return *handler;
}

std::shared_ptr<YUNotificationCenter> LocalNotificationHandler::notificationCenter() const {
  std::lock_guard lock(fMutex);
  return fNotificationCenter;
}

void LocalNotificationHandler::start() {
  log().notice("%{public}s: Starting local notification center", kClass);
  auto center = YUNotificationCenter::forSourceIdentifier(kLocalNotificationSourceIdentifier);
  center->setDelegate(this);
  {
    std::lock_guard lock(fMutex);
    fNotificationCenter = center;
  }
  center->setWantsNotificationResponsesDelivered();
}

YUNotificationContent LocalNotificationHandler::_notificationContentWithRequest(const Request& request,
                                                                                bool silently) {
  YUNotificationContent content;
  content.title = request.localizations().title();
  content.body = request.localizations().body();
  // A request without a date (0) is dated now.
  content.date = request.date() != 0 ? request.date() : platform::clock::calendarSeconds();
  content.expirationDate = content.date + RequestLifetime;
  content.userInfo = request.compile().dictionaryValue();
  content.hasDefaultAction = true;
  if (request.status() == kRequestStatusPending) content.interruptionLevel = kYUInterruptionLevelUrgent;
  content.shouldAuthenticateDefaultAction = true;
  content.shouldBackgroundDefaultAction = true;
  content.shouldPreventNotificationDismissalAfterDefaultAction = true;
  if (!silently) content.sound = kYUStandardSound;
  return content;
}

void LocalNotificationHandler::presentNotificationWithRequest(const Request& request, bool silently) {
  if (request.identifier().empty()) {
    log().error("%{public}s: Could not present notification without request identifier", kClass);
    return;
  }
  log().notice("%{public}s: Presenting local notification. Identifier: %{public}s", kClass,
               kjLogText(request.identifier()).c_str());
  if (retrieveRequestWithIdentifier(request.identifier())) {
    _replaceNotificationWithRequest(request);
  } else {
    _presentNotificationWithRequest(request, silently);
  }
}

void LocalNotificationHandler::_presentNotificationWithRequest(const Request& request, bool silently) {
  auto center = notificationCenter();
  if (!center) return;
  YUNotificationRequest notification{request.identifier(), _notificationContentWithRequest(request, silently),
                                     silently ? kNotificationDestinationsSilent : kNotificationDestinationsSounded};
  std::string identifier = request.identifier();
  center->addNotificationRequest(notification, [identifier, silently](std::optional<KJError> error) {
    if (error) {
      log().error("%{public}s: Could not present notification. Identifier: %{public}s, silently: %{public}d, "
                  "error:%{public}s",
                  kClass, kjLogText(identifier).c_str(), silently ? 1 : 0, error->description().c_str());
    } else {
      log().notice("%{public}s: Presented notification successfully. Identifier: %{public}s, silently: %{public}d",
                   kClass, kjLogText(identifier).c_str(), silently ? 1 : 0);
    }
  });
}

void LocalNotificationHandler::_replaceNotificationWithRequest(const Request& request) {
  auto center = notificationCenter();
  if (!center) return;
  std::string identifier = request.identifier();
  center->replaceContentForRequestWithIdentifier(
      identifier, _notificationContentWithRequest(request, true), [identifier](std::optional<KJError> error) {
        if (error) {
          log().error("%{public}s: Could not replace notification content. Identifier: %{public}s, error:%{public}s",
                      kClass, kjLogText(identifier).c_str(), error->description().c_str());
        } else {
          log().notice("%{public}s: Replaced notification content successfully. Identifier: %{public}s", kClass,
                       kjLogText(identifier).c_str());
        }
      });
}

void LocalNotificationHandler::dismissNotificationWithIdentifier(const std::optional<std::string>& identifier) {
  if (!identifier || identifier->empty()) {
    log().error("%{public}s: Could not dismiss notification without request identifier", kClass);
    return;
  }
  log().notice("%{public}s: Dismissing notification. Identifier: %{public}s", kClass, kjLogText(*identifier).c_str());
  if (auto center = notificationCenter()) center->removeDeliveredNotificationsWithIdentifiers({*identifier});
}

std::vector<Request> LocalNotificationHandler::presentedRequests() {
  std::vector<Request> requests;
  auto center = notificationCenter();
  if (!center) return requests;
  for (const auto& notification : center->deliveredNotifications()) {
    std::optional<Request> request =
        Request::initWithDictionary(platform::Value(notification.request.content.userInfo));
    if (request) requests.push_back(std::move(*request));
  }
  return requests;
}

std::optional<Request> LocalNotificationHandler::retrieveRequestWithIdentifier(const std::string& identifier) {
  for (auto& request : presentedRequests()) {
    if (request.identifier() == identifier) {
      log().notice("%{public}s: Retrieved request. Request: %{public}s", kClass, request.description().c_str());
      return request;
    }
  }
  log().notice("%{public}s: Could not retrieve request. Identifier: %{public}s", kClass, kjLogText(identifier).c_str());
  return std::nullopt;
}

void LocalNotificationHandler::userNotificationCenter(YUNotificationCenter&, const YUNotificationResponse& response,
                                                      std::function<void()> completionHandler) {
  Request request = requestOfUserInfo(response.notification.request.content.userInfo);
  log().notice("%{public}s: Received notification response. Request: %{public}s", kClass,
               request.description().c_str());
  switch (request.status()) {
    case kRequestStatusPending:
      _handleApproverRequest(request, std::move(completionHandler));
      break;
    case kRequestStatusApproved:
    case kRequestStatusDeclined:
      _handleRequesterRequest(request, std::move(completionHandler));
      break;
    default:
      _handleUnknownRequestIdentifier(response.notification.request.identifier, std::move(completionHandler));
      break;
  }
}

void LocalNotificationHandler::_handleApproverRequest(const Request& request,
                                                      std::function<void()> completionHandler) {
  auto task = std::make_shared<ApproverLocalNotificationTask>(request);
  task->perform()->addFinishBlock([completionHandler](const std::optional<bool>& ok,
                                                      const std::optional<KJError>& error) {
    if (ok && !error) log().notice("%{public}s: Handled approver local notification succesfully.", kClass);
    else
      log().error("%{public}s: Failed to handle approver local notification. Error: %{public}s", kClass,
                  error ? error->description().c_str() : "");
    completionHandler();
  });
}

void LocalNotificationHandler::_handleRequesterRequest(const Request& request,
                                                       std::function<void()> completionHandler) {
  auto task = std::make_shared<RequesterLocalNotificationTask>(request);
  task->perform()->addFinishBlock([completionHandler](const std::optional<bool>& ok,
                                                      const std::optional<KJError>& error) {
    if (ok && !error) log().notice("%{public}s: Handled requester local notification succesfully.", kClass);
    else
      log().error("%{public}s: Failed to handle requester local notification. Error: %{public}s", kClass,
                  error ? error->description().c_str() : "");
    completionHandler();
  });
}

void LocalNotificationHandler::_handleUnknownRequestIdentifier(const std::string& identifier,
                                                               std::function<void()> completionHandler) {
  log().error("%{public}s: Unknown notification. Identifier: %{public}s", kClass, kjLogText(identifier).c_str());
  dismissNotificationWithIdentifier(identifier);
  completionHandler();
}

}  // namespace consentd
