#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "consentd/Nodwell/KJError.h"
#include "platform/core/Value.h"
#include "platform/dispatch/Queue.h"

namespace platform::ipc {
class Connection;
}

namespace consentd {

// The daemon's side of the UI agent protocol (UIAgentProtocol.h): one
// connection to the agent's service, made on first use and again after the
// agent went away, each one's peer checked before anything is sent on it.
//
// Threads: request() may be called from any thread; completions run on the
// client's serial queue "com.orvane.Mercuvo.UIAgent".
class UIAgentClient {
 public:
  using Completion = std::function<void(std::optional<platform::Dictionary> result, std::optional<KJError> error)>;

  // The process-wide client, made on first use.
  static UIAgentClient& shared();

  // Sends one request; the completion runs exactly once with the agent's
  // result or an error (the agent's, or kPVMErrorUIAgentUnavailable).
  void request(const std::string& kind, platform::Dictionary payload, Completion completion);

  // request() and a wait without a time limit for its outcome (waits for
  // the user have none). Never call it on the client's queue.
  KJExpected<platform::Dictionary> requestAndWait(const std::string& kind, platform::Dictionary payload);

  UIAgentClient(const UIAgentClient&) = delete;
  UIAgentClient& operator=(const UIAgentClient&) = delete;

 private:
  UIAgentClient();
  // The agent's connection, its peer checked before it is handed out; null
  // when no process serves the name (`failure` says why) or the one that
  // does is not entitled as the agent (`failure` empty).
  std::shared_ptr<platform::ipc::Connection> connection(std::string& failure);

  platform::dispatch::Queue fQueue;
  std::mutex fMutex;
  std::shared_ptr<platform::ipc::Connection> fConnection;  // guarded by fMutex
};

}  // namespace consentd
