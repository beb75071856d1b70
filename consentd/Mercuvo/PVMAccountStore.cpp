#include "consentd/Mercuvo/PVMAccountStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "consentd/Keychain/Keychain.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/core/TrustedFile.h"
#include "platform/core/ValueCodec.h"
#include "platform/root/Root.h"

namespace consentd {
namespace {

constexpr size_t kMaxAccountsBytes = 1u << 20;

// The accounts document, or null when missing or refused.
platform::Value readAccounts() {
  std::filesystem::path path = PVMAccountStore::accountsFilePath();
  // O_NONBLOCK: a FIFO at the path cannot block the open (the reader then
  // refuses it as no regular file).
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return platform::Value();
  struct stat info {};
  std::string problem = platform::trustProblem(fd);
  if (problem.empty() && (::fstat(fd, &info) != 0 || (info.st_mode & 077) != 0))
    problem = "readable or writable by group or others";
  // The file checked is the file read: the same descriptor, never the path
  // again (a file swapped in between would go unchecked).
  platform::FileRead read;
  if (problem.empty()) read = platform::readOpenFile(fd, kMaxAccountsBytes);
  ::close(fd);
  if (!problem.empty()) {
    mercuvoLog().error("%{public}s: Ignoring the accounts file: %{public}s", "PVMAccountStore", problem.c_str());
    return platform::Value();
  }
  if (!read.ok()) return platform::Value();
  platform::DecodeResult decoded = platform::decodeJson(read.bytes);
  if (!decoded) {
    mercuvoLog().error("%{public}s: Ignoring the accounts file: %{public}s", "PVMAccountStore", decoded.error.c_str());
    return platform::Value();
  }
  return std::move(decoded.value);
}

std::optional<PVMAccount> account(const platform::Value& value) {
  const platform::Value& DSID = value["DSID"];
  const platform::Value& username = value["username"];
  if (!(DSID.isInt() || DSID.isUInt()) || !username.isString()) return std::nullopt;
  PVMAccount result;
  result.DSID = DSID.uint64Value();
  result.username = username.stringValue();
  // Passwords live in the keychain, never in the accounts file.
  if (value.find("password"))
    mercuvoLog().error("%{public}s: Ignoring a password in the accounts file", "PVMAccountStore");
  std::string password;
  if (Keychain::copyData(KeychainQuery{kPVMAccountPasswordService, std::to_string(result.DSID), std::nullopt},
                         &password) == kKeychainSuccess)
    result.password = std::move(password);
  if (value["authToken"].isString()) result.authToken = value["authToken"].stringValue();
  return result;
}

}  // namespace

std::filesystem::path PVMAccountStore::accountsFilePath() {
  return platform::rootPath("/var/user/Library/Accounts/Accounts.json");
}

std::shared_ptr<PVMAccountStore> PVMAccountStore::sharedAccountStore() {
  return sharedAccountStoreForMediaType(PVMAccountMediaType::kWareport);
}

std::shared_ptr<PVMAccountStore> PVMAccountStore::sharedAccountStoreForMediaType(PVMAccountMediaType type) {
  static const auto* stores = new std::shared_ptr<PVMAccountStore>[3]{
      std::make_shared<PVMAccountStore>(PVMAccountMediaType::kWareport),
      std::make_shared<PVMAccountStore>(PVMAccountMediaType::kBooks),
      std::make_shared<PVMAccountStore>(PVMAccountMediaType::kMusic)};
  return stores[static_cast<int>(type)];
}

std::optional<PVMAccount> PVMAccountStore::activePellocAccount() const { return account(readAccounts()["pelloc"]); }

std::optional<PVMAccount> PVMAccountStore::activeSondrelAccount() const {
  return account(readAccounts()["sondrel"][accountMediaTypeName(fMediaType)]);
}

}  // namespace consentd
