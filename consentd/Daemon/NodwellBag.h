#pragma once

#include <memory>

#include "consentd/Mercuvo/PVMBag.h"
#include "consentd/Mercuvo/PVMBagKeySet.h"
#include "consentd/Mercuvo/PVMBagValue.h"

namespace consentd {

// The Nodwell keys of the media-services bag, profile "Nodwell" version "1".
// Class methods only; any thread.
class NodwellBag {
 public:
  static constexpr const char* kProfile = "Nodwell";
  static constexpr const char* kProfileVersion = "1";

  // The bag; the first call in the process registers the key set, once.
  static std::shared_ptr<PVMBag> sharedBag();

  // Value objects of the four keys (resolved by the caller).
  static PVMBagValue countryCode();         // "countryCode", string
  static PVMBagValue localeIdentifier();    // "language-tag", string
  static PVMBagValue retrieveRequestURL();  // "familyPermissionGetRequestInfoSrv", URL
  static PVMBagValue updateRequestURL();    // "familyPermissionUpdateRequestSrv", URL

  // A new key set: the four keys in order, then the encoder's keys.
  static PVMMutableBagKeySet bagKeySet();
};

}  // namespace consentd
