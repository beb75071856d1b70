// The plug-in's principal class, which the account sign-in framework resolves
// by name.
#include "extensions/credvaultkeeper/Credvaultkeeper.h"

namespace {
const credvault::QIDVServiceOwnerClass kPrincipalClass = {
    &Credvaultkeeper::supportedServices,
    [](std::shared_ptr<credvault::KDAccountStore> store) -> std::shared_ptr<credvault::QIDVServiceOwnerProtocol> {
      return std::make_shared<Credvaultkeeper>(std::move(store));
    },
};
}  // namespace

QIDV_SERVICE_OWNER_ENTRY { return &kPrincipalClass; }
