#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "consentd/Alertry/YUNotification.h"
#include "consentd/Nodwell/KJError.h"
#include "platform/dispatch/Queue.h"

namespace consentd {

class YUNotificationCenter;

// Receives what the user did with a notification. Called on the center's
// queue; `completionHandler` must be called exactly once, from any thread.
class YUNotificationCenterDelegate {
 public:
  virtual ~YUNotificationCenterDelegate() = default;
  virtual void userNotificationCenter(YUNotificationCenter& center, const YUNotificationResponse& response,
                                      std::function<void()> completionHandler) = 0;
};

// The notification framework's center of one source identifier. Delivered
// notifications are kept in
//   <root>/var/user/Library/Alertry/<source identifier>.json
// (mode 0600, folder 0700 whatever the umask), written atomically after
// every change and read when the center is made, so they survive a restart.
// The folder is opened by name relative to its parent, which the user's
// group may be able to write: a link, another user's folder or one that
// group or others may write at its place is refused (logged; nothing is
// kept), never followed or re-moded. A notification whose
// expiration date has passed is gone. Every delivery is shown through the UI
// agent ("notificationPost"), which answers when the user taps ("tap") or
// clears ("clear") it; a tap reaches the delegate once responses are wanted,
// a clear removes the notification. Notification identifiers are only keys.
//
// Threads: every method may be called from any thread. Completions and the
// delegate run on the center's serial queue "com.orvane.Alertry.<source>".
class YUNotificationCenter : public std::enable_shared_from_this<YUNotificationCenter> {
 public:
  using Completion = std::function<void(std::optional<KJError> error)>;

  // The center, or nullptr when `sourceIdentifier` is not a plain name
  // (letters, digits, '.', '-', '_').
  static std::shared_ptr<YUNotificationCenter> forSourceIdentifier(const std::string& sourceIdentifier);

  const std::string& sourceIdentifier() const { return fSourceIdentifier; }

  // The delegate is not owned; it must outlive the center.
  void setDelegate(YUNotificationCenterDelegate* delegate);
  // From now on taps reach the delegate; shows the kept notifications again
  // so that the agent can report on them.
  void setWantsNotificationResponsesDelivered();

  // Delivers the request, replacing a delivered one of the same identifier.
  void addNotificationRequest(const YUNotificationRequest& request, Completion completion);
  // Replaces the content of the delivered notification; an error when none
  // has that identifier.
  void replaceContentForRequestWithIdentifier(const std::string& identifier, const YUNotificationContent& content,
                                              Completion completion);
  // The delivered notifications, oldest delivery first.
  std::vector<YUNotification> deliveredNotifications();
  void removeDeliveredNotificationsWithIdentifiers(const std::vector<std::string>& identifiers);

  std::filesystem::path storeFilePath() const;

  YUNotificationCenter(const YUNotificationCenter&) = delete;
  YUNotificationCenter& operator=(const YUNotificationCenter&) = delete;

 private:
  explicit YUNotificationCenter(std::string sourceIdentifier);

  void loadLocked();
  void saveLocked();
  // Drops expired notifications; true when any went.
  bool pruneLocked();
  void postToAgentLocked(const YUNotificationRequest& request);
  void removeFromAgent(const std::vector<std::string>& identifiers);
  void handleAgentAnswer(const std::string& identifier, uint64_t generation, const std::string& action);

  const std::string fSourceIdentifier;
  platform::dispatch::Queue fQueue;
  std::mutex fMutex;
  std::vector<YUNotification> fDelivered;       // guarded by fMutex
  std::map<std::string, uint64_t> fGeneration;  // identifier -> latest post; guarded by fMutex
  uint64_t fNextGeneration = 1;                 // guarded by fMutex
  YUNotificationCenterDelegate* fDelegate = nullptr;  // guarded by fMutex
  bool fWantsResponses = false;                 // guarded by fMutex
};

}  // namespace consentd
