#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extensions/credvaultkeeper/Platform/Accounts.h"
#include "extensions/credvaultkeeper/Platform/Basekit.h"
#include "extensions/credvaultkeeper/Platform/SignInFramework.h"

// The service owner of the cloud service on the set-top edition: answers the
// account sign-in framework which account, name and identifiers belong to the
// cloud service, and signs it in and out through the account framework's
// flows. Contract violations go to the platform assertion handler, which
// raises QNAssertionException; the operation does not continue.
//
// Holds no lock and no state besides the store; calls may come from any
// thread and overlap. Completions run on the thread the flow reports on.
class Credvaultkeeper final : public credvault::QNObject, public credvault::QIDVServiceOwnerProtocol {
 public:
  explicit Credvaultkeeper(std::shared_ptr<credvault::KDAccountStore> accountStore);

  static std::vector<std::string> supportedServices();
  static std::string _serviceTypeForPlatform();

  std::shared_ptr<credvault::KDAccount> accountForService(const std::optional<std::string>& serviceType) override;
  credvault::QNPersonNameComponents nameComponentsForAccount(const std::shared_ptr<credvault::KDAccount>& account,
                                                             const std::optional<std::string>& serviceType) override;
  std::optional<std::string> altDSIDForAccount(const std::shared_ptr<credvault::KDAccount>& account,
                                               const std::optional<std::string>& serviceType) override;
  std::optional<uint64_t> DSIDForAccount(const std::shared_ptr<credvault::KDAccount>& account,
                                         const std::optional<std::string>& serviceType) override;
  void signInService(const std::optional<std::string>& serviceType,
                     const std::shared_ptr<credvault::QIDVServiceContext>& context, Completion completion) override;
  void signOutService(const std::optional<std::string>& serviceType,
                      const std::shared_ptr<credvault::QIDVServiceContext>& context, Completion completion) override;

 private:
  void checkAccountAndService(const char* method, const std::shared_ptr<credvault::KDAccount>& account,
                              const std::optional<std::string>& serviceType) const;

  std::shared_ptr<credvault::KDAccountStore> _accountStore;
};
