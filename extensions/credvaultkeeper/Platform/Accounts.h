#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extensions/credvaultkeeper/Platform/Basekit.h"
#include "platform/core/Value.h"
#include "platform/log/Log.h"

// The platform account store and the maker's account framework's reading of
// it (the rv_ functions), as this system's stand-in. Accounts are plain
// records; the store is safe from any thread.
namespace credvault {

inline constexpr const char* KDAccountTypeIdentifierOrvaneAccount = "com.orvane.accounts.member";

class KDAccountType {
 public:
  explicit KDAccountType(std::string identifier) : fIdentifier(std::move(identifier)) {}
  const std::string& identifier() const { return fIdentifier; }

 private:
  std::string fIdentifier;
};

// An account: its type and its properties ("firstName", "middleName",
// "lastName", "altDSID", "personID", "primary").
class KDAccount {
 public:
  KDAccount(std::shared_ptr<KDAccountType> type, platform::Dictionary properties)
      : fType(std::move(type)), fProperties(std::move(properties)) {}
  const std::shared_ptr<KDAccountType>& accountType() const { return fType; }
  const platform::Dictionary& properties() const { return fProperties; }

 private:
  std::shared_ptr<KDAccountType> fType;
  platform::Dictionary fProperties;
};

class KDAccountStore {
 public:
  void addAccount(std::shared_ptr<KDAccount> account);
  std::vector<std::shared_ptr<KDAccount>> accounts() const;

 private:
  mutable std::mutex fMutex;
  std::vector<std::shared_ptr<KDAccount>> fAccounts;
};

// The account framework's view of the store and its accounts.
// The primary account of the maker: the first of the maker's type marked
// "primary"; null when there is none.
std::shared_ptr<KDAccount> rv_primaryOrvaneAccount(const KDAccountStore& store);
std::optional<std::string> rv_firstName(const KDAccount& account);
std::optional<std::string> rv_middleName(const KDAccount& account);
std::optional<std::string> rv_lastName(const KDAccount& account);
std::optional<std::string> rv_altDSID(const KDAccount& account);
std::optional<uint64_t> rv_personID(const KDAccount& account);

// The account framework's log handle.
inline const platform::log::Handle& _RVLogSystem() { return platform::log::handle("com.orvane.rv", "System"); }

}  // namespace credvault
