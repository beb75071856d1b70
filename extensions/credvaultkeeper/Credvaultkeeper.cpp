/*
 * Checks the arguments of each request, then passes it on to the account store, the rv_ readers or
 * a sign-in or sign-out flow. Queries answer directly from the store or the given account. Sign-in
 * and sign-out create a controller for each call, give it the delegate registered for the cloud
 * service, and report through the completion. A failed check raises before any work starts, so the
 * completion is not called in that case.
 */
#include "extensions/credvaultkeeper/Credvaultkeeper.h"

#include "extensions/credvaultkeeper/Platform/Flows.h"

using namespace credvault;

namespace {

constexpr const char* kFile = "Credvaultkeeper";

// The identifier of the account's type, or "" without account or type.
std::string accountTypeIdentifier(const std::shared_ptr<KDAccount>& account) {
  // The empty string differs from the expected identifier, so callers can compare the result
  // without a null check of their own.
  return account && account->accountType() ? account->accountType()->identifier() : std::string();
}

// Callers go on to dereference what they checked, so the handler must raise; returning from a
// [[noreturn]] function is undefined behaviour.
[[noreturn]] void fail(const char* method, const void* owner, int line, const std::string& description) {
  QNAssertionHandler::currentHandler().handleFailureInMethod(method, owner, kFile, line, description);
}

}  // namespace

// A required argument, named in the message.
#define CVK_REQUIRE_ARGUMENT(present, name)                                                \
  do {                                                                                     \
    if (!(present)) fail(__func__, this, __LINE__, "Invalid parameter not satisfying: " name); \
  } while (0)
// A condition, quoted in the message.
#define CVK_REQUIRE(condition)                                                                      \
  do {                                                                                              \
    if (!(condition)) fail(method, this, __LINE__, "Invalid parameter not satisfying: " #condition); \
  } while (0)
// An empty optional is unequal to any string, so a missing service type fails here too and is
// reported as "(null)". The macro needs this and __func__, so it works only inside non-static
// methods.
#define CVK_REQUIRE_PLATFORM_SERVICE(serviceType)                                                       \
  do {                                                                                                  \
    if ((serviceType) != _serviceTypeForPlatform())                                                     \
      fail(__func__, this, __LINE__, "Unexpected service type: " + (serviceType).value_or("(null)"));   \
  } while (0)

Credvaultkeeper::Credvaultkeeper(std::shared_ptr<KDAccountStore> accountStore) : _accountStore(std::move(accountStore)) {
  // Tests the member and not the parameter, which is null by now because the initializer moved
  // from it.
  CVK_REQUIRE_ARGUMENT(_accountStore, "accountStore");
}

std::vector<std::string> Credvaultkeeper::supportedServices() { return {_serviceTypeForPlatform()}; }

std::string Credvaultkeeper::_serviceTypeForPlatform() { return QIDVServiceTypeCloud; }

// Gives null when the store has no primary account; signOutService() relies on that to detect that
// there is nothing to sign out.
std::shared_ptr<KDAccount> Credvaultkeeper::accountForService(const std::optional<std::string>& serviceType) {
  CVK_REQUIRE_ARGUMENT(serviceType, "serviceType");
  CVK_REQUIRE_PLATFORM_SERVICE(serviceType);
  return rv_primaryOrvaneAccount(*_accountStore);
}

// Takes the caller's name so that a failure is reported under the public method and not under this
// helper. The conditions are quoted in the message, so rewording one changes the text that is
// reported.
void Credvaultkeeper::checkAccountAndService(const char* method, const std::shared_ptr<KDAccount>& account,
                                             const std::optional<std::string>& serviceType) const {
  // Also rejects a null account, which lets the callers dereference it afterwards. It comes first,
  // so when both arguments are wrong the account is the one reported.
  CVK_REQUIRE(accountTypeIdentifier(account) == KDAccountTypeIdentifierOrvaneAccount);
  CVK_REQUIRE(serviceType == Credvaultkeeper::_serviceTypeForPlatform());
}

QNPersonNameComponents Credvaultkeeper::nameComponentsForAccount(const std::shared_ptr<KDAccount>& account,
                                                                 const std::optional<std::string>& serviceType) {
  checkAccountAndService(__func__, account, serviceType);
  // The three parts are read independently, so a missing middle name does not affect the others.
  return {rv_firstName(*account), rv_middleName(*account), rv_lastName(*account)};
}

std::optional<std::string> Credvaultkeeper::altDSIDForAccount(const std::shared_ptr<KDAccount>& account,
                                                              const std::optional<std::string>& serviceType) {
  checkAccountAndService(__func__, account, serviceType);
  return rv_altDSID(*account);
}

std::optional<uint64_t> Credvaultkeeper::DSIDForAccount(const std::shared_ptr<KDAccount>& account,
                                                        const std::optional<std::string>& serviceType) {
  checkAccountAndService(__func__, account, serviceType);
  return rv_personID(*account);
}

void Credvaultkeeper::signInService(const std::optional<std::string>& serviceType,
                                    const std::shared_ptr<QIDVServiceContext>& context, Completion completion) {
  CVK_REQUIRE_ARGUMENT(context, "context");
  CVK_REQUIRE_ARGUMENT(completion, "completion");
  CVK_REQUIRE_PLATFORM_SERVICE(serviceType);

  auto controller = std::make_shared<RVSignInFlowController>();
  controller->setShouldAutomaticallySaveSignInResults(true);
  controller->setCdpUIProvider(context->cdpUiProvider);
  // Delegates are registered by service type. Having none for the cloud service is allowed, and
  // the controller then gets null.
  const auto delegate = context->signInContexts.find(QIDVServiceTypeCloud);
  controller->setDelegate(delegate == context->signInContexts.end() ? nullptr : delegate->second);
  // The flow keeps itself alive through its completion until it reports.
  auto holder = std::make_shared<std::shared_ptr<RVSignInFlowController>>(controller);
  controller->signInWithKeysteadAuthenticationResults(
      context->authenticationResults,
      [holder, completion = std::move(completion)](bool success, std::shared_ptr<KDAccount>,
                                                   std::optional<QNError> error) {
        // Ends the self-ownership once the flow has reported. The extra shared_ptr level is needed
        // because a lambda's captures are const: the inner pointer can still be cleared through
        // it. The account the flow reports is dropped, as the completion has no place for it.
        holder->reset();
        completion(success, std::move(error));
      });
}

void Credvaultkeeper::signOutService(const std::optional<std::string>& serviceType,
                                     const std::shared_ptr<QIDVServiceContext>& context, Completion completion) {
  CVK_REQUIRE_ARGUMENT(context, "context");
  CVK_REQUIRE_ARGUMENT(completion, "completion");
  CVK_REQUIRE_PLATFORM_SERVICE(serviceType);

  _RVLogSystem().notice("Cloud service owner called to sign out account...");
  // The account to sign out comes from the store; the context supplies only the delegate.
  std::shared_ptr<KDAccount> account = accountForService(std::string(QIDVServiceTypeCloud));
  if (!account) {
    _RVLogSystem().notice("No active store account, skipping sign out!");
    // Nothing to sign out counts as success, so repeating a sign-out is harmless. The completion
    // runs here on the calling thread, before signOutService() returns.
    completion(true, std::nullopt);
    return;
  }
  auto controller = std::make_shared<RVSignOutFlowController>();
  const auto delegate = context->signOutContexts.find(QIDVServiceTypeCloud);
  controller->setDelegate(delegate == context->signOutContexts.end() ? nullptr : delegate->second);
  // The same self-ownership as in signInService(), so the controller outlives this call.
  auto holder = std::make_shared<std::shared_ptr<RVSignOutFlowController>>(controller);
  controller->signOutOrvaneAccount(account, [holder, completion = std::move(completion)](
                                                bool success, std::optional<QNError> error) {
    holder->reset();
    completion(success, std::move(error));
  });
}
