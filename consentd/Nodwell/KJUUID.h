#pragma once

#include <string>

namespace consentd {

// A random (version 4) UUID in upper-case text form, for request and
// extension-request identifiers. Safe to call from any thread.
std::string newUUID();

}  // namespace consentd
