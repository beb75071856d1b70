#pragma once

#include <memory>
#include <optional>

#include "consentd/Mercuvo/PVMAccount.h"
#include "consentd/Mercuvo/PVMBag.h"
#include "consentd/Mercuvo/PVMBagKeySet.h"
#include "consentd/Mercuvo/PVMProcessInfo.h"
#include "consentd/Mercuvo/PVMPromise.h"
#include "consentd/Mercuvo/PVMURLRequest.h"
#include "platform/core/Value.h"

namespace consentd {

// Method codes of requestWithMethod.
enum PVMURLRequestMethod : int {
  kPVMMethodGET = 0,       // parameters in the query
  kPVMMethodDELETE = 1,    // parameters in the query
  kPVMMethodPOSTForm = 2,  // parameters as an urlencoded form
  kPVMMethodPUTJSON = 3,   // parameters as a JSON object
  kPVMMethodPOSTJSON = 4,  // parameters as a JSON object
};

using PVMURLRequestPromise = PVMPromise<std::shared_ptr<PVMURLRequest>>;

// Builds the requests of the store's servers: the URL from the bag, the
// parameters in the query or the body, client information ("User-Agent",
// "X-Pvm-Client", "X-Pvm-Media-Type") and, for an account, its
// authentication ("X-Pvm-DSID", "Authorization: Bearer <token>"). A request
// with an account is credentialed: it must go over https to a host the bag
// allows, or encoding fails before anything is sent.
//
// Threads: configure an encoder on one thread, then call the request
// methods from any thread; encoding runs on a task thread and the promises
// give PVMMutableURLRequest objects.
class PVMURLRequestEncoder {
 public:
  // The keys the encoder reads: "trustedDomains" (array).
  static PVMBagKeySet bagKeySet();

  virtual ~PVMURLRequestEncoder() = default;

  void setBag(std::shared_ptr<PVMBag> bag) { fBag = std::move(bag); }
  const std::shared_ptr<PVMBag>& bag() const { return fBag; }
  void setClientInfo(PVMProcessInfo info) { fClientInfo = std::move(info); }
  const PVMProcessInfo& clientInfo() const { return fClientInfo; }
  void setAccount(std::optional<PVMAccount> account) { fAccount = std::move(account); }
  const std::optional<PVMAccount>& account() const { return fAccount; }

  // A request with the method code for the bag URL and parameters. Fails
  // with the bag's error when the URL cannot be resolved.
  PVMURLRequestPromise::Ptr requestWithMethod(int method, const PVMBagValue& bagURL,
                                              const platform::Dictionary& parameters) const;
  // The request with client information, account authentication and the
  // parameters (query for GET and DELETE, else a JSON body) added.
  PVMURLRequestPromise::Ptr requestByEncodingRequest(const std::shared_ptr<const PVMURLRequest>& request,
                                                     const std::optional<platform::Dictionary>& parameters) const;

 protected:
  PVMURLRequestEncoder() = default;

 private:
  KJExpected<std::shared_ptr<PVMURLRequest>> encode(std::shared_ptr<PVMMutableURLRequest> request, int method,
                                                    const std::optional<platform::Dictionary>& parameters) const;

  std::shared_ptr<PVMBag> fBag;
  PVMProcessInfo fClientInfo = PVMProcessInfo::currentProcess();
  std::optional<PVMAccount> fAccount;
};

}  // namespace consentd
