#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"

namespace consentd {

inline constexpr const char* HBXEnvironmentDevelopment = "development";
inline constexpr const char* HBXEnvironmentProduction = "production";
// Entitlement of the push broker, the only peer whose deliveries count.
inline constexpr const char* kHBXBrokerEntitlement = "com.orvane.hbx.broker";

class HBXConnection;

struct HBXIncomingMessage {
  std::string topic;
  std::optional<platform::Value> userInfo;  // a dictionary, or none
};

class HBXConnectionDelegate {
 public:
  virtual ~HBXConnectionDelegate() = default;
  virtual void connectionDidReceivePublicToken(HBXConnection& connection, const std::string& token) = 0;
  virtual void connectionDidReceiveIncomingMessage(HBXConnection& connection, const HBXIncomingMessage& message) {
    (void)connection;
    (void)message;
  }
};

// The push connection. The push broker reaches the daemon on the named
// delegate port (an IPC service of that name) and sends messages
//   {"topic": string, "userInfo": dictionary}   an incoming push
//   {"publicToken": data}                        the device's push token
// Deliveries from a peer without the broker's entitlement, and pushes on
// topics that are not enabled, are dropped with a log line.
//
// Threads: delegate calls run on the queue given at creation.
class HBXConnection {
 public:
  // Null when the port cannot be served.
  static std::shared_ptr<HBXConnection> create(std::string environmentName, std::string namedDelegatePort,
                                               platform::dispatch::Queue queue);
  ~HBXConnection();

  const std::string& environmentName() const { return fEnvironmentName; }
  void setEnabledTopics(std::vector<std::string> topics);
  // The delegate must outlive the connection.
  void setDelegate(HBXConnectionDelegate* delegate);

 private:
  HBXConnection(std::string environmentName, platform::dispatch::Queue queue);
  void deliver(const std::shared_ptr<platform::ipc::Connection>& peer, const platform::Value& message);

  const std::string fEnvironmentName;
  platform::dispatch::Queue fQueue;
  std::shared_ptr<platform::ipc::Listener> fListener;
  mutable std::mutex fMutex;
  std::vector<std::string> fEnabledTopics;   // guarded by fMutex
  HBXConnectionDelegate* fDelegate = nullptr;  // guarded by fMutex
};

}  // namespace consentd
