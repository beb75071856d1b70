#include "consentd/Daemon/PostRequestTask.h"

#include "consentd/Daemon/FamilyPermissionService.h"
#include "consentd/Daemon/RequestStore.h"
#include "consentd/Nodwell/KJDefaults.h"
#include "consentd/Nodwell/KJDescription.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {
namespace {
constexpr const char* kClass = "PostRequestTask";
}

PostRequestTask::PostRequestTask(URL requestURL, PVMAccount account)
    : fRequestURL(std::move(requestURL)), fAccount(std::move(account)), fStore(nullptr) {}

PostRequestTask::PostRequestTask(URL requestURL, PVMAccount account, RequestStore& store)
    : fRequestURL(std::move(requestURL)), fAccount(std::move(account)), fStore(&store) {}

PVMBinaryPromise::Ptr PostRequestTask::perform() {
  return performBinaryTaskWithBlock([this]() -> std::optional<KJError> {
    const auto& log = KJLogConfig::sharedDaemonConfig();
    log.notice("%{public}s: Starting post request task. Request URL: %{public}s", kClass,
               kjLogText(fRequestURL.absoluteString()).c_str());
    KJDefaults::setIsRequester(true);
    auto reply = FamilyPermissionService::postRequest(kClass, fRequestURL, fAccount);
    if (!reply) return reply.error();
    log.notice("%{public}s: Received server result.", kClass);
    auto posted = FamilyPermissionService::checkPostReply(reply->object);
    if (!posted) return posted.error();
    RequestStore& store = fStore ? *fStore : RequestStore::sharedStore();
    RequestStore::Change stored = store.storeRequestWithItemIdentifier(posted->itemIdentifier, posted->requestIdentifier);
    // "Posted" is confirmed only once the request is on disk: the answer's
    // push is recognised by it, also after a restart.
    if (!store.flush(stored)) return KJError(0, "Store error", "The posted request could not be stored");
    return std::nullopt;
  });
}

}  // namespace consentd
