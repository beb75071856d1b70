/*
 * Decides from a configuration file whether a biometric check is possible, and has the UI agent
 * carry it out. evaluatePolicy() runs canEvaluatePolicy() itself, so callers need not do so first,
 * and each call reads the file afresh and updates fBiometryType.
 */
#include "consentd/Unlockr/UKContext.h"

#include "consentd/Mercuvo/UIAgentClient.h"
#include "consentd/Mercuvo/UIAgentProtocol.h"
#include "platform/core/PropertyList.h"
#include "platform/root/Root.h"

namespace consentd {
namespace {

constexpr const char* kDomain = "com.orvane.Unlockr";

KJError contextError(int64_t code, std::string message) {
  return KJError(code, "Biometrics unavailable", std::move(message), std::nullopt, kDomain);
}

}  // namespace

std::filesystem::path UKContext::configurationFilePath() {
  return platform::rootPath("/var/db/unlockr/Biometrics.json");
}

bool UKContext::canEvaluatePolicy(int64_t policy, std::optional<KJError>* error) {
  // Cleared first, so a failed call does not leave the type found by an earlier one.
  fBiometryType = 0;
  // Returns false so that each check below can report and leave in one statement; a caller that
  // passed no `error` just gets the false.
  auto fail = [&](int64_t code, std::string message) {
    if (error) *error = contextError(code, std::move(message));
    return false;
  };
  if (policy != kPolicyBiometricOwnerCheck) return fail(kErrorUnknownPolicy, "The policy is not known here");
  platform::PropertyListRead read =
      platform::readPropertyList(configurationFilePath(), platform::FileTrustPolicy::RequireTrusted);
  if (read.status == platform::ReadStatus::Missing)
    return fail(kErrorBiometryUnavailable, "This device offers no biometric check");
  if (!read.ok() || !read.value.isDictionary())
    return fail(kErrorBiometryUnavailable, "The biometric configuration cannot be read: " + read.error);
  const platform::Value* available = read.value.find("available");
  const platform::Value* type = read.value.find("biometryType");
  if (!available || !available->isBool() || !available->boolValue())
    return fail(kErrorBiometryUnavailable, "This device offers no biometric check");
  // {"available": true, "biometryType": 0} ends here with code 3, while {"available": false} has
  // already ended above with code 2.
  if (!type || !type->isNumber() || type->int64Value() == 0)
    return fail(kErrorNoBiometryEnrolled, "No fingerprint or face is set up");
  fBiometryType = type->int64Value();
  // Removes an error left in the caller's variable by an earlier attempt.
  if (error) error->reset();
  return true;
}

UKContext::Outcome UKContext::evaluatePolicy(int64_t policy, const std::string& reason) {
  if (!canEvaluatePolicy(policy)) return Outcome::kUnavailable;
  auto answer = UIAgentClient::shared().requestAndWait(kUIAgentKindBiometricCheck,
                                                       platform::Dictionary{{"policy", policy}, {"reason", reason}});
  // No answer counts as unavailable, but an answer without a readable outcome counts as a failed
  // check. Success needs the exact text "ok", so an unknown outcome falls through to kFailed.
  if (!answer) return Outcome::kUnavailable;
  const platform::Value* outcome = answer->find("outcome");
  if (!outcome || !outcome->isString()) return Outcome::kFailed;
  if (outcome->stringValue() == "ok") return Outcome::kSuccess;
  if (outcome->stringValue() == "cancel") return Outcome::kUserCancel;
  return Outcome::kFailed;
}

}  // namespace consentd
