#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ipc/Connection.h"

namespace quorumplug {

// The small synchronous client of the remote evaluator service. Any thread;
// each call blocks its thread until the service answered or the connection
// failed.
class KWXRemoteEvaluatorClient {
 public:
  // (result dictionary or none, result data or none, error or none).
  using Completion = std::function<void(std::optional<platform::Value>, std::optional<platform::Bytes>,
                                        std::optional<platform::ipc::Error>)>;

  explicit KWXRemoteEvaluatorClient(std::string serviceName) : fServiceName(std::move(serviceName)) {}
  const std::string& serviceName() const { return fServiceName; }

  // A new resumed connection to the service with the remote-evaluator
  // interface, and its synchronous proxy whose error handler is given. The
  // connection ends when the returned reference (and the proxy's calls) go.
  struct ServiceProxy {
    std::shared_ptr<platform::ipc::Connection> connection;
    platform::ipc::Proxy proxy;
  };
  static ServiceProxy serviceProxyWithServiceName(const std::string& name,
                                                  std::function<void(const platform::ipc::Error&)> errorHandler);

  // Sends the recipe and records and calls the completion exactly once
  // before returning: with the service's reply, or (none, none, error) when
  // the connection failed.
  void synchronouslyEvaluateRecipe(const platform::Value& recipe, const platform::Array& recordInfos,
                                   const platform::Array& recordDatas, const std::vector<std::string>& attachments,
                                   const Completion& completion) const;

 private:
  std::string fServiceName;
};

}  // namespace quorumplug
