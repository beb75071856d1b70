#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "consentd/Pushbeam/HBXConnection.h"
#include "platform/core/Value.h"
#include "platform/dispatch/Queue.h"

namespace consentd {

inline constexpr const char* kApproverTopic = "com.pelloc.nodwell";
inline constexpr const char* kStoreTopic = "com.orvane.consentd";
inline constexpr const char* kNamedDelegatePort = "com.orvane.hbx.nodwell";

// Owns the push connection and routes each push by topic: approver pushes
// (for the signed-in cloud account) to ApproverRemoteNotificationTask, store
// pushes (for a signed-in store account, about a request this device
// posted) to RequesterRemoteNotificationTask. Accounts are read afresh for
// every push; account identifiers are compared as integers.
//
// Threads: start() once on the start-up task's thread; every push, token
// and forwarded store payload is handled on the serial queue
// "com.orvane.Nodwell.RemoteNotificationHandler".
class RemoteNotificationHandler : public HBXConnectionDelegate {
 public:
  static RemoteNotificationHandler& sharedHandler();

  void start();
  // For tests that give each case its own system root: the push connection
  // is made again, on the delegate port of the current root.
  void restartForTesting();
  void handleLegacyStoreNotificationPayload(const platform::Value& payload);

  void connectionDidReceivePublicToken(HBXConnection& connection, const std::string& token) override;
  void connectionDidReceiveIncomingMessage(HBXConnection& connection, const HBXIncomingMessage& message) override;

  RemoteNotificationHandler(const RemoteNotificationHandler&) = delete;
  RemoteNotificationHandler& operator=(const RemoteNotificationHandler&) = delete;

 private:
  RemoteNotificationHandler() = default;
  void _startConnection();
  void _handleCloudNotificationPayload(const platform::Value& payload);
  void _handleStoreNotificationPayload(const platform::Value& payload);
  void _registerCloudPublicToken(const std::string& token);
  static std::optional<uint64_t> _cloudDSID();
  static std::set<uint64_t> _storeDSIDs();

  std::optional<platform::dispatch::Queue> fQueue;  // set once by start()
  std::shared_ptr<HBXConnection> fConnection;       // set by start(), on fQueue after
};

}  // namespace consentd
