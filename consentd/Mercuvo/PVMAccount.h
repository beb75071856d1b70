#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace consentd {

// Media types of store accounts.
enum class PVMAccountMediaType { kWareport, kBooks, kMusic };
const char* accountMediaTypeName(PVMAccountMediaType type);

// A store account as the encoder uses it: its directory-services identifier,
// user name and, when signed in, the authentication token that the encoder
// sends with the account's requests. Plain data; any thread.
struct PVMAccount {
  uint64_t DSID = 0;
  std::string username;
  std::optional<std::string> authToken;
};

}  // namespace consentd
