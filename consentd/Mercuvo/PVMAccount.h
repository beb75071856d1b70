#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace consentd {

// Media types of store accounts.
enum class PVMAccountMediaType { kWareport, kBooks, kMusic };
const char* accountMediaTypeName(PVMAccountMediaType type);

// An account of the account store: its directory-services identifier, user
// name, the stored password (pvm_password) and, when signed in, the
// authentication token that the encoder sends with the account's requests.
// Plain data; any thread. Never log the password or the token.
struct PVMAccount {
  uint64_t DSID = 0;
  std::string username;
  std::optional<std::string> authToken;
  std::optional<std::string> password;

  bool operator==(const PVMAccount&) const = default;
};

}  // namespace consentd
