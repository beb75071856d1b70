#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace consentd {

// The credentials sent with an answer: the account's directory-services
// identifier (decimal text) and user name, and either the typed password or
// the biometric token. Immutable value; any thread. Its text form never
// shows the password or the token.
class User {
 public:
  User(std::string DSID, std::string username, std::optional<std::string> password,
       std::optional<std::string> biometricsToken);

  // Needs "DSID" and "username"; takes "password" and "biometricsToken"
  // when they are strings.
  static std::optional<User> initWithDictionary(const platform::Value& dictionary);

  const std::string& DSID() const { return fDSID; }
  const std::string& username() const { return fUsername; }
  const std::optional<std::string>& password() const { return fPassword; }
  const std::optional<std::string>& biometricsToken() const { return fBiometricsToken; }

  platform::Value compile() const;
  // "DSID" and "username" only.
  std::string description() const;

  bool operator==(const User&) const = default;

 private:
  std::string fDSID;
  std::string fUsername;
  std::optional<std::string> fPassword;
  std::optional<std::string> fBiometricsToken;
};

}  // namespace consentd
