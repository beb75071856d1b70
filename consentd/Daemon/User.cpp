#include "consentd/Daemon/User.h"

#include "consentd/Daemon/RequestLocalizations.h"
#include "consentd/Nodwell/KJDescription.h"

namespace consentd {

User::User(std::string DSID, std::string username, std::optional<std::string> password,
           std::optional<std::string> biometricsToken)
    : fDSID(std::move(DSID)),
      fUsername(std::move(username)),
      fPassword(std::move(password)),
      fBiometricsToken(std::move(biometricsToken)) {}

std::optional<User> User::initWithDictionary(const platform::Value& dictionary) {
  auto DSID = kjStringForKey(dictionary, "DSID");
  auto username = kjStringForKey(dictionary, "username");
  if (!DSID || !username) return std::nullopt;
  return User(*DSID, *username, kjStringForKey(dictionary, "password"), kjStringForKey(dictionary, "biometricsToken"));
}

platform::Value User::compile() const {
  platform::Dictionary dictionary;
  kjSetNullableObject(dictionary, "biometricsToken", fBiometricsToken);
  dictionary.set("DSID", fDSID);
  kjSetNullableObject(dictionary, "password", fPassword);
  dictionary.set("username", fUsername);
  return platform::Value(std::move(dictionary));
}

std::string User::description() const {
  return kjGenerateDescription("User", platform::Value(platform::Dictionary{{"DSID", fDSID}, {"username", fUsername}}));
}

}  // namespace consentd
