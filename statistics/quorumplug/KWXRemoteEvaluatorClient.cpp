/*
 * Makes one blocking call to the evaluator service over a connection opened for that call. The
 * outcome can come from the reply, from the connection's error handler or from neither, and a
 * shared flag lets only the first of them call the completion.
 */
#include "statistics/quorumplug/KWXRemoteEvaluatorClient.h"

#include <atomic>

#include "statistics/tallyrunner/KWXRemoteEvaluatorInterface.h"

namespace quorumplug {

// The interface is set before the connection is resumed, so it is in place when the first message
// travels.
KWXRemoteEvaluatorClient::ServiceProxy KWXRemoteEvaluatorClient::serviceProxyWithServiceName(
    const std::string& name, std::function<void(const platform::ipc::Error&)> errorHandler) {
  auto connection = platform::ipc::Connection::toService(name);
  connection->setRemoteInterface(tallyrunner::KWXRemoteEvaluatorInterface());
  connection->resume();
  return ServiceProxy{connection, connection->synchronousRemoteObjectProxy(std::move(errorHandler))};
}

void KWXRemoteEvaluatorClient::synchronouslyEvaluateRecipe(const platform::Value& recipe,
                                                           const platform::Array& recordInfos,
                                                           const platform::Array& recordDatas,
                                                           const std::vector<std::string>& attachments,
                                                           const Completion& completion) const {
  // The reply and the error handler may race at the connection's end: the
  // completion reaches the caller once.
  auto once = std::make_shared<std::atomic<bool>>(false);
  // The flag is shared, not a local, so that a handler starting after the method returned still
  // finds it set and leaves the completion, held by reference, untouched.
  auto service = serviceProxyWithServiceName(fServiceName, [once, &completion](const platform::ipc::Error& error) {
    if (!once->exchange(true)) completion(std::nullopt, std::nullopt, error);
  });
  platform::Array urls;
  for (const std::string& a : attachments) urls.emplace_back(a);
  service.proxy.call(tallyrunner::kEvaluateRecipeMethod,
                     {recipe, platform::Value(recordInfos), platform::Value(recordDatas), platform::Value(urls)},
                     [once, &completion](const platform::ipc::Arguments& reply) {
                       // exchange() sets the flag and tells whether it was set before, so testing
                       // and claiming are one step.
                       if (once->exchange(true)) return;
                       std::optional<platform::Value> result;
                       std::optional<platform::Bytes> data;
                       std::optional<platform::ipc::Error> error;
                       // The reply holds result, data and error in this order. A position that is
                       // missing, null or of another kind leaves its value empty, so a short reply
                       // is not read past its end.
                       if (reply.size() > 0 && reply[0].isValue() && !reply[0].isNull()) result = reply[0].value();
                       if (reply.size() > 1 && reply[1].isValue() && reply[1].value().dataValue())
                         data = *reply[1].value().dataValue();
                       if (reply.size() > 2 && reply[2].error()) error = *reply[2].error();
                       completion(std::move(result), std::move(data), std::move(error));
                     });
  if (!once->exchange(true)) {
    // Neither handler ran: the call could not be made at all.
    completion(std::nullopt, std::nullopt,
               platform::ipc::makeError(platform::ipc::kErrorCallInvalid, "The call could not be sent"));
  }
}

}  // namespace quorumplug
