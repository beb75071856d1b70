#pragma once

#include "services/lexicond/Platform/FrameworkABI.h"

// The frameworks of FrameworkABI.h, each loaded once per process on first
// use. A framework is loaded only from a regular file that passes the trust
// check (owned by root, or by the effective user when that is not root, and
// writable by nobody else); a missing or untrusted file, class, symbol or a
// record of another ABI version makes the class unavailable (nullptr) for the
// life of the process. Safe from any thread.
namespace lexicond::support {

const QNAutoreleasePoolClass* autoreleasePoolClass();
const VBProfileConnectionClass* profileConnectionClass();
// The setting key behind "VBFeatureAssistantProfanityFilterForced", or
// nullptr (also when the class is missing: the two come together).
const char* profanityFilterForcedSetting();
const YWLinguisticAssetDownloadClientClass* linguisticAssetClientClass();

}  // namespace lexicond::support
