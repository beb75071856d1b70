#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "consentd/Daemon/User.h"
#include "consentd/Mercuvo/PVMAccount.h"
#include "consentd/Mercuvo/PVMURLSession.h"
#include "consentd/Mercuvo/URL.h"
#include "consentd/Nodwell/KJError.h"
#include "platform/core/Value.h"

namespace consentd {

// The four calls of the family-permission server and their reply checks.
// Each call builds its request with a fresh URLRequestEncoder, sends it on
// URLSession::sharedSession() and waits at most the encode limit for the
// request and the reply limit for the reply (60 s each). Calls block the
// calling task thread; several may run at once. `caller` is the class name
// that begins the calls' log lines.
class FamilyPermissionService {
 public:
  // What a checked post reply gives.
  struct PostedRequest {
    std::string itemIdentifier;     // decimal text of "salableVelmId"
    std::string requestIdentifier;  // "requestId"
  };

  static KJExpected<PVMURLResult> getRequestInfo(const char* caller, const std::string& requestIdentifier);
  // Action 0 approves ("approvalStatus" 1), any other declines (0).
  static KJExpected<PVMURLResult> updateRequest(const char* caller, const std::string& requestIdentifier,
                                                int64_t action, const User& user);
  static KJExpected<PVMURLResult> localApproveRequest(const char* caller, const std::string& requestIdentifier,
                                                      const User& user);
  // GET of the client's URL in its secure form, with the account's
  // authentication; refused before any connection unless the host is one
  // the bag allows.
  static KJExpected<PVMURLResult> postRequest(const char* caller, const URL& requestURL, const PVMAccount& account);

  // The update and in-person approval reply check: nullopt for success
  // (status 0, or error numbers 3709, 3710, 3711), else the error.
  static std::optional<KJError> checkUpdateReply(const char* caller, const platform::Value& object);
  // The post reply check.
  static KJExpected<PostedRequest> checkPostReply(const platform::Value& object);

  // An integer field: a number with an integral value, or a text that reads
  // wholly as a decimal integer. Nullopt otherwise.
  static std::optional<int64_t> integerField(const platform::Value& value);
  // The decimal text of a number with an integral value, or nullopt.
  static std::optional<std::string> decimalString(const platform::Value& value);

  // The two wait limits (tests shorten them). Any thread.
  static void setWaitLimits(uint64_t encodeNs, uint64_t replyNs);
  static uint64_t encodeLimitNs();
  static uint64_t replyLimitNs();
};

}  // namespace consentd
