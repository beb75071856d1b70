#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "consentd/Mercuvo/PVMAccount.h"

namespace consentd {

// The platform's account store as the media-services helpers see it: the
// active cloud-service ("Pelloc") account and, per media type, the active
// media-store ("Sondrel") account. The accounts live in
//   <root>/var/user/Library/Accounts/Accounts.json
//   {"pelloc": <account>, "sondrel": {"wareport"|"books"|"music": <account>}}
//   <account> = {"DSID": <number>, "username": <string>[,
//                "authToken": <string>]}
// which holds credentials, so it is read only when owned by this process's
// user (or root) and neither readable nor writable by group or others; any
// other file is ignored with an error log. Read at each call. Any thread.
// An account's password (pvm_password) is the keychain item of service
// kPVMAccountPasswordService whose account is the decimal DSID; a password
// in the file is ignored with an error log.
inline constexpr const char* kPVMAccountPasswordService = "com.orvane.Mercuvo.accountPassword";

class PVMAccountStore {
 public:
  // The store for applications (pvm_sharedAccountStore).
  static std::shared_ptr<PVMAccountStore> sharedAccountStore();
  static std::shared_ptr<PVMAccountStore> sharedAccountStoreForMediaType(PVMAccountMediaType type);
  static std::filesystem::path accountsFilePath();

  PVMAccountMediaType mediaType() const { return fMediaType; }
  std::optional<PVMAccount> activePellocAccount() const;
  std::optional<PVMAccount> activeSondrelAccount() const;

  explicit PVMAccountStore(PVMAccountMediaType type) : fMediaType(type) {}

 private:
  PVMAccountMediaType fMediaType;
};

}  // namespace consentd
