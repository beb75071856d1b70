#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Interface.h"
#include "platform/ipc/Listener.h"

namespace consentd {

// The daemon's IPC service name; also the store push topic.
inline constexpr const char* ConnectionServiceName = "com.orvane.consentd";
// Entitlement a client needs for the methods of the connection protocol.
inline constexpr const char* kConnectionEntitlement = "com.orvane.consentd";
// Entitlement of the push-forwarding service, the only caller allowed to
// inject store pushes.
inline constexpr const char* kStorePushEntitlement = "com.orvane.consentd.store-push";

// The daemon's client interface. Argument and reply forms:
//   addRequestWithURL:account:completion:   (URL text, {"DSID": number}) -> (error or null)
//   localApproveRequestWithItemIdentifier:completion:  (string) -> (error or null)
//   updateRequestWithIdentifier:action:completion:     (string, integer) -> (error or null)
//   resetAccountWithType:                   (integer)
//   start
//   presentProductPageWithTitle:body:approve:decline:itemIdentifier:previewURL:  (six strings, each nullable)
//   didReceiveStorePushNotificationWithPayload:        (dictionary)
// Errors travel as KJError dictionaries (KJError::toValue). Only the
// product page's texts may be null: a call whose other arguments are
// missing or null, an action or account type that is not a signed 64-bit
// integer, and an account type other than 0 and 1, are refused ("Invalid
// request", logged; replied when the method has a reply) and start nothing.
const platform::ipc::Interface& connectionProtocolInterface();

// The IPC listener of "com.orvane.consentd"; its exported object implements
// the connection protocol. Every call is checked against the caller's
// entitlements (identity registry) before it does anything.
//
// Threads: start() on the start-up task's thread; connections and calls run
// on the serial queue "com.orvane.consentd.connections" and only create a
// task or record; completions are replied from the task threads.
class ConnectionReceiver {
 public:
  static ConnectionReceiver& sharedReceiver();

  void start();
  std::shared_ptr<platform::ipc::Listener> connectionListener() const;

  ConnectionReceiver(const ConnectionReceiver&) = delete;
  ConnectionReceiver& operator=(const ConnectionReceiver&) = delete;

 private:
  ConnectionReceiver();
  bool listenerShouldAcceptNewConnection(const std::shared_ptr<platform::ipc::Connection>& connection);
  std::shared_ptr<platform::ipc::ExportedObject> makeExportedObject();

  platform::dispatch::Queue fQueue;
  mutable std::mutex fMutex;
  std::shared_ptr<platform::ipc::Listener> fConnectionListener;  // guarded by fMutex
  std::shared_ptr<platform::ipc::ExportedObject> fExportedObject;
};

}  // namespace consentd
