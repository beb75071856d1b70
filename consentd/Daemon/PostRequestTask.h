#pragma once

#include "consentd/Mercuvo/PVMAccount.h"
#include "consentd/Mercuvo/PVMTask.h"
#include "consentd/Mercuvo/URL.h"

namespace consentd {

class RequestStore;

// Posts a new purchase request on the requester's device and remembers its
// item and request identifiers in the request store.
// Threads: perform() from any thread; the body runs on a task thread and
// blocks on the server call.
class PostRequestTask : public PVMTask {
 public:
  PostRequestTask(URL requestURL, PVMAccount account);
  // Over another request store (tests); it must outlive the task.
  PostRequestTask(URL requestURL, PVMAccount account, RequestStore& store);

  const URL& requestURL() const { return fRequestURL; }
  const PVMAccount& account() const { return fAccount; }
  PVMBinaryPromise::Ptr perform() override;

 private:
  const URL fRequestURL;
  const PVMAccount fAccount;
  RequestStore* fStore;
};

}  // namespace consentd
