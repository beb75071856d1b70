/*
 * Keeps accounts in a list guarded by a mutex and reads typed values from their property
 * dictionaries. The readers treat a property of the wrong kind like a missing one, so callers see
 * either a usable value or nothing.
 */
#include "extensions/credvaultkeeper/Platform/Accounts.h"

namespace credvault {

void KDAccountStore::addAccount(std::shared_ptr<KDAccount> account) {
  std::lock_guard lock(fMutex);
  fAccounts.push_back(std::move(account));
}

// Returns a copy so that callers can iterate without holding the lock. The accounts themselves are
// shared with the store.
std::vector<std::shared_ptr<KDAccount>> KDAccountStore::accounts() const {
  std::lock_guard lock(fMutex);
  return fAccounts;
}

std::shared_ptr<KDAccount> rv_primaryOrvaneAccount(const KDAccountStore& store) {
  // Walks a snapshot in the order of addition, so the earliest of several marked accounts wins.
  for (const auto& account : store.accounts()) {
    // An account without a type or a "primary" property is skipped before either is dereferenced.
    if (account->accountType() && account->accountType()->identifier() == KDAccountTypeIdentifierOrvaneAccount &&
        account->properties().find("primary") && account->properties().find("primary")->boolValue())
      return account;
  }
  return nullptr;
}

namespace {
std::optional<std::string> text(const KDAccount& account, std::string_view key) {
  const platform::Value* value = account.properties().find(key);
  if (!value || !value->isString()) return std::nullopt;
  return value->stringValue();
}
}  // namespace

std::optional<std::string> rv_firstName(const KDAccount& account) { return text(account, "firstName"); }
std::optional<std::string> rv_middleName(const KDAccount& account) { return text(account, "middleName"); }
std::optional<std::string> rv_lastName(const KDAccount& account) { return text(account, "lastName"); }
std::optional<std::string> rv_altDSID(const KDAccount& account) { return text(account, "altDSID"); }
std::optional<uint64_t> rv_personID(const KDAccount& account) {
  const platform::Value* value = account.properties().find("personID");
  // A "personID" stored as a string gives nothing; it is not parsed.
  if (!value || !value->isNumber()) return std::nullopt;
  return value->uint64Value();
}

}  // namespace credvault
