#include "consentd/Daemon/NodwellBag.h"

#include "consentd/Mercuvo/PVMURLRequestEncoder.h"
#include "platform/dispatch/Once.h"

namespace consentd {

PVMMutableBagKeySet NodwellBag::bagKeySet() {
  PVMMutableBagKeySet keys;
  keys.addBagKey("countryCode", PVMBagValueType::kString);
  keys.addBagKey("language-tag", PVMBagValueType::kString);
  keys.addBagKey("familyPermissionGetRequestInfoSrv", PVMBagValueType::kURL);
  keys.addBagKey("familyPermissionUpdateRequestSrv", PVMBagValueType::kURL);
  keys.unionBagKeySet(PVMURLRequestEncoder::bagKeySet());
  return keys;
}

std::shared_ptr<PVMBag> NodwellBag::sharedBag() {
  static platform::dispatch::Once once;
  once.run([] { PVMBagKeySet::registerBagKeySet(bagKeySet(), kProfile, kProfileVersion); });
  return PVMBag::bagForProfile(kProfile, kProfileVersion);
}

PVMBagValue NodwellBag::countryCode() { return sharedBag()->stringForKey("countryCode"); }
PVMBagValue NodwellBag::localeIdentifier() { return sharedBag()->stringForKey("language-tag"); }
PVMBagValue NodwellBag::retrieveRequestURL() { return sharedBag()->URLForKey("familyPermissionGetRequestInfoSrv"); }
PVMBagValue NodwellBag::updateRequestURL() { return sharedBag()->URLForKey("familyPermissionUpdateRequestSrv"); }

}  // namespace consentd
