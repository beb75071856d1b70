#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extensions/credvaultkeeper/Platform/Accounts.h"
#include "extensions/credvaultkeeper/Platform/Basekit.h"
#include "platform/core/Value.h"

// The account sign-in framework's side of a service owner, as this system's
// stand-in: service types, the context of a sign-in or sign-out, the
// service-owner protocol and the loading of owner plug-ins.
namespace credvault {

inline constexpr const char* QIDVServiceTypeCloud = "com.orvane.QIDV.service.cloud";

// What the framework hands to a sign-in or sign-out.
struct QIDVServiceContext {
  std::shared_ptr<QNObject> cdpUiProvider;
  // By service type; the values serve as the flow controllers' delegates.
  std::map<std::string, std::shared_ptr<QNObject>> signInContexts;
  std::map<std::string, std::shared_ptr<QNObject>> signOutContexts;
  // The results of the authentication that preceded the sign-in.
  platform::Dictionary authenticationResults;
};

// A service owner. A missing argument is an absent optional, a null pointer
// or an empty function. Calls may come from any thread and may overlap.
class QIDVServiceOwnerProtocol {
 public:
  using Completion = std::function<void(bool success, std::optional<QNError> error)>;

  virtual ~QIDVServiceOwnerProtocol();
  virtual std::shared_ptr<KDAccount> accountForService(const std::optional<std::string>& serviceType) = 0;
  virtual QNPersonNameComponents nameComponentsForAccount(const std::shared_ptr<KDAccount>& account,
                                                          const std::optional<std::string>& serviceType) = 0;
  virtual std::optional<std::string> altDSIDForAccount(const std::shared_ptr<KDAccount>& account,
                                                       const std::optional<std::string>& serviceType) = 0;
  virtual std::optional<uint64_t> DSIDForAccount(const std::shared_ptr<KDAccount>& account,
                                                 const std::optional<std::string>& serviceType) = 0;
  virtual void signInService(const std::optional<std::string>& serviceType,
                             const std::shared_ptr<QIDVServiceContext>& context, Completion completion) = 0;
  virtual void signOutService(const std::optional<std::string>& serviceType,
                              const std::shared_ptr<QIDVServiceContext>& context, Completion completion) = 0;
};

// The principal class of an owner plug-in, which the plug-in's entry point
// QIDVServiceOwnerPrincipalClass returns.
struct QIDVServiceOwnerClass {
  std::vector<std::string> (*supportedServices)();
  std::shared_ptr<QIDVServiceOwnerProtocol> (*initWithAccountStore)(std::shared_ptr<KDAccountStore> accountStore);
};
inline constexpr const char* kServiceOwnerEntrySymbol = "QIDVServiceOwnerPrincipalClass";
using ServiceOwnerEntry = const QIDVServiceOwnerClass* (*)();

// Loads an owner plug-in (kept loaded for the process) and returns its
// principal class; null with `error` set when it cannot be loaded or has no
// entry point.
const QIDVServiceOwnerClass* loadServiceOwnerPlugin(const std::filesystem::path& path, std::string* error);

}  // namespace credvault

#define QIDV_SERVICE_OWNER_ENTRY \
  extern "C" __attribute__((visibility("default"))) const ::credvault::QIDVServiceOwnerClass* QIDVServiceOwnerPrincipalClass()
