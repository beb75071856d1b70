#include "consentd/Daemon/LocalApproveRequestTask.h"

#include "consentd/Daemon/FamilyPermissionService.h"
#include "consentd/Daemon/RequestStore.h"
#include "consentd/Daemon/UserProvider.h"
#include "consentd/Nodwell/KJDescription.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {
namespace {
constexpr const char* kClass = "LocalApproveRequestTask";
}

LocalApproveRequestTask::LocalApproveRequestTask(std::string itemIdentifier)
    : fItemIdentifier(std::move(itemIdentifier)), fStore(nullptr) {}

LocalApproveRequestTask::LocalApproveRequestTask(std::string itemIdentifier, RequestStore& store)
    : fItemIdentifier(std::move(itemIdentifier)), fStore(&store) {}

PVMBinaryPromise::Ptr LocalApproveRequestTask::perform() {
  return performBinaryTaskWithBlock([this]() -> std::optional<KJError> {
    const auto& log = KJLogConfig::sharedDaemonConfig();
    log.notice("%{public}s: Starting local approve request task. Item identifier: %{public}s", kClass,
               kjLogText(fItemIdentifier).c_str());
    RequestStore& store = fStore ? *fStore : RequestStore::sharedStore();
    std::optional<std::string> requestIdentifier = store.requestIdentifierWithItemIdentifier(fItemIdentifier);
    if (!requestIdentifier)
      return KJError(0, "Local approval error", "Request identifier for item identifier not found");
    KJError error(0, "", "");
    std::optional<User> user = UserProvider::localApprovalUser()->resultWithError(&error);
    if (!user) return error;
    log.notice("%{public}s: Retrieved local approval user", kClass);
    // The approval stands on the stored request, which must outlive a kill
    // until the approval's push removes it, and that removal must be
    // storable: the server hears of the approval only when the store can
    // be written now (the request written with it), so no approval the
    // server accepted is then answered with a store error.
    if (!store.checkWritable() || !store.requestIdentifierWithItemIdentifier(fItemIdentifier))
      return KJError(0, "Store error", "The approved request could not be kept in the store");
    // The call logs "Received server result" when the reply arrives.
    auto reply = FamilyPermissionService::localApproveRequest(kClass, *requestIdentifier, *user);
    if (!reply) return reply.error();
    if (auto failure = FamilyPermissionService::checkUpdateReply(kClass, reply->object)) return failure;
    log.notice("%{public}s: Local approve success", kClass);
    return std::nullopt;
  });
}

}  // namespace consentd
