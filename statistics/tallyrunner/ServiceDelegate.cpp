/*
 * Admits entitled connections and gives each an exported object whose handler turns IPC arguments
 * into evaluator types, runs the recipe and sends the outcome back. The handler first takes one of
 * the process-wide evaluation slots, so conversion as well as evaluation counts against the limit.
 * Requests of one connection are serialised by its queue, and the semaphore is what connections
 * share.
 */
#include "statistics/tallyrunner/ServiceDelegate.h"

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/Semaphore.h"
#include "platform/log/Log.h"
#include "platform/ipc/SecurityTask.h"
#include "statistics/tallyrunner/KWXRemoteEvaluatorInterface.h"
#include "statistics/tallyrunner/ObrinRLDZyphlink.h"
#include "statistics/tallyrunner/RequestLimits.h"
#include "statistics/tallyrunner/Platform/Spreadtally/Spreadtally.h"
#include "statistics/tallyrunner/ValueBridge.h"

namespace tallyrunner {

namespace {

// The evaluation slots of the process (kMaxConcurrentEvaluations), held from
// the request's arguments being taken up to its completion.
class EvaluationSlot {
 public:
  // Tries without waiting first, so the log line appears only for a request that found no free
  // slot.
  EvaluationSlot() {
    if (slots().wait(0)) return;
    platform::log::handle(kLogSubsystem, "RemoteEvaluator")
        .info("Request waits for one of the %lld evaluations running", static_cast<long long>(kMaxConcurrentEvaluations));
    slots().wait();
  }
  // Runs on any exit from the handler's scope, exceptions included, so a slot is not lost.
  ~EvaluationSlot() { slots().signal(); }
  EvaluationSlot(const EvaluationSlot&) = delete;
  EvaluationSlot& operator=(const EvaluationSlot&) = delete;

 private:
  static platform::dispatch::Semaphore& slots() {
    static auto* semaphore = new platform::dispatch::Semaphore(kMaxConcurrentEvaluations);  // never released
    return *semaphore;
  }
};

std::shared_ptr<platform::ipc::ExportedObject> exportedObject() {
  // The handler's capture keeps this evaluator alive as long as the exported method; the
  // connection's requests all use it.
  auto zyphlink = std::make_shared<ObrinRLDZyphlink>(spreadtally::KWXIsInternalInstall());
  auto object = std::make_shared<platform::ipc::ExportedObject>();
  object->implement(kEvaluateRecipeMethod, [zyphlink](const platform::ipc::Call& call) {
    // Each connection's requests run on its own queue; this bounds how many
    // of all connections' requests evaluate at once.
    EvaluationSlot slot;
    Value recipe = toPropertyList(call[0].value());
    Value infos = toPropertyList(call[1].value());
    std::vector<DataRef> datas;
    for (const platform::Value& v : call[2].value().arrayValue()) {
      const platform::Bytes* bytes = v.dataValue();
      // An element that is not data becomes an empty blob instead of being skipped, so later blobs
      // keep their positions.
      datas.push_back(std::make_shared<const Data>(bytes ? *bytes : Data()));
    }
    std::vector<std::string> attachments;
    for (const platform::Value& v : call[3].value().arrayValue()) attachments.push_back(v.stringValue());
    zyphlink->evaluateRecipe(recipe, infos, std::move(datas), attachments,
                             [call](std::optional<Value> result, std::optional<Data> data, std::optional<Error> error) {
                               // The reply has fixed places: result, data, error. What the
                               // evaluator did not supply keeps its default value.
                               platform::ipc::Arguments reply(3);
                               if (result) reply[0] = fromPropertyList(*result);
                               if (data) reply[1] = platform::Value::ofData(std::move(*data));
                               if (error) reply[2] = platform::ipc::Error{error->domain, error->code, error->description};
                               call.reply(std::move(reply));
                             });
  });
  return object;
}

}  // namespace

bool ServiceDelegate::shouldAcceptNewConnection(const std::shared_ptr<platform::ipc::Connection>& connection) const {
  auto entitlement = platform::ipc::entitlementValue(*connection, kRemoteEvaluatorEntitlement);
  // The value must be a boolean as well as true; a number 1 or a string does not pass. Nothing is
  // set on the connection before this check.
  if (!entitlement || !entitlement->isBool() || !entitlement->boolValue()) return false;
  connection->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.obrin.tallyrunner.connection"));
  connection->setExportedInterface(KWXRemoteEvaluatorInterface());
  connection->setExportedObject(exportedObject());
  return true;
}

}  // namespace tallyrunner
