#include "consentd/Daemon/FamilyPermissionService.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "consentd/Daemon/NodwellBag.h"
#include "consentd/Daemon/URLRequestEncoder.h"
#include "consentd/Daemon/URLSession.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {
namespace {

std::atomic<uint64_t> gEncodeLimitNs{60'000'000'000};
std::atomic<uint64_t> gReplyLimitNs{60'000'000'000};

const platform::log::Handle& log() { return KJLogConfig::sharedDaemonConfig(); }

KJError invalid(const char* message) { return KJError(0, "Invalid response", message); }
KJError invalid101(const char* message) { return KJError(101, "Invalid Response", message); }

// Sends an encoded request on the shared session and waits for the reply.
KJExpected<PVMURLResult> send(const char* caller, const std::shared_ptr<PVMURLRequest>& request) {
  log().notice("%{public}s: Encoded request successfully", caller);
  KJError error(0, "", "");
  std::optional<PVMURLResult> result =
      URLSession::sharedSession()->dataTaskPromiseWithRequest(request)->resultWithTimeout(
          FamilyPermissionService::replyLimitNs(), &error);
  if (!result) return error;
  log().notice("%{public}s: Received server result", caller);
  return std::move(*result);
}

KJExpected<std::shared_ptr<PVMURLRequest>> encodeBagCall(const PVMBagValue& url,
                                                         const platform::Dictionary& parameters) {
  URLRequestEncoder encoder;
  KJError error(0, "", "");
  std::optional<std::shared_ptr<PVMURLRequest>> request =
      encoder.requestWithMethod(kPVMMethodPOSTJSON, url, parameters)
          ->resultWithTimeout(FamilyPermissionService::encodeLimitNs(), &error);
  if (!request || !*request) return error;
  return *request;
}

KJExpected<PVMURLResult> answerCall(const char* caller, const std::string& requestIdentifier, int64_t approvalStatus,
                                    const User& user, bool withToken) {
  platform::Dictionary parameters{{"requestId", requestIdentifier}, {"approvalStatus", approvalStatus}};
  auto encoded = encodeBagCall(NodwellBag::updateRequestURL(), parameters);
  if (!encoded) return encoded.error();
  auto request = std::dynamic_pointer_cast<PVMMutableURLRequest>(encoded.value());
  if (!request) return KJError(0, "Request error", "Could not cast PVMURLRequest to QNMutableURLRequest");
  if (withToken) request->setNullableValueForHTTPHeaderField(user.biometricsToken(), "X-QF-TouchToken");
  request->setNullableValueForHTTPHeaderField(user.DSID(), "X-QF-DSID");
  request->setNullableValueForHTTPHeaderField(user.password(), "X-QF-Password");
  request->setNullableValueForHTTPHeaderField(user.username(), "X-QF-Username");
  return send(caller, request);
}

}  // namespace

void FamilyPermissionService::setWaitLimits(uint64_t encodeNs, uint64_t replyNs) {
  gEncodeLimitNs = encodeNs;
  gReplyLimitNs = replyNs;
}
uint64_t FamilyPermissionService::encodeLimitNs() { return gEncodeLimitNs; }
uint64_t FamilyPermissionService::replyLimitNs() { return gReplyLimitNs; }

KJExpected<PVMURLResult> FamilyPermissionService::getRequestInfo(const char* caller,
                                                                 const std::string& requestIdentifier) {
  auto encoded = encodeBagCall(NodwellBag::retrieveRequestURL(), platform::Dictionary{{"requestId", requestIdentifier}});
  if (!encoded) return encoded.error();
  return send(caller, encoded.value());
}

KJExpected<PVMURLResult> FamilyPermissionService::updateRequest(const char* caller,
                                                                const std::string& requestIdentifier, int64_t action,
                                                                const User& user) {
  return answerCall(caller, requestIdentifier, action == 0 ? 1 : 0, user, true);
}

KJExpected<PVMURLResult> FamilyPermissionService::localApproveRequest(const char* caller,
                                                                      const std::string& requestIdentifier,
                                                                      const User& user) {
  return answerCall(caller, requestIdentifier, 1, user, false);
}

KJExpected<PVMURLResult> FamilyPermissionService::postRequest(const char* caller, const URL& requestURL,
                                                              const PVMAccount& account) {
  auto plain = std::make_shared<PVMURLRequest>(requestURL.secureURL());
  URLRequestEncoder encoder;
  encoder.setAccount(account);
  KJError error(0, "", "");
  std::optional<std::shared_ptr<PVMURLRequest>> request =
      encoder.requestByEncodingRequest(plain, std::nullopt)->resultWithTimeout(encodeLimitNs(), &error);
  if (!request || !*request) return error;
  return send(caller, *request);
}

std::optional<int64_t> FamilyPermissionService::integerField(const platform::Value& value) {
  if (value.isInt()) return value.int64Value();
  if (value.isUInt()) {
    if (value.uint64Value() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return value.int64Value();
  }
  if (value.isDouble()) {
    double d = value.doubleValue();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  if (value.isString()) {
    const std::string& text = value.stringValue();
    if (text.empty()) return std::nullopt;
    const char* begin = text.data();
    if (*begin == '+') ++begin;
    int64_t parsed = 0;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size() || begin == end) return std::nullopt;
    return parsed;
  }
  return std::nullopt;
}

std::optional<std::string> FamilyPermissionService::decimalString(const platform::Value& value) {
  if (value.isInt()) return std::to_string(value.int64Value());
  if (value.isUInt()) return std::to_string(value.uint64Value());
  if (value.isDouble()) {
    double d = value.doubleValue();
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15) return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", d);
    return std::string(text);
  }
  return std::nullopt;
}

std::optional<KJError> FamilyPermissionService::checkUpdateReply(const char* caller, const platform::Value& object) {
  if (!object.isDictionary()) return invalid("Server response object is nil");
  const platform::Value* statusValue = object.find("status");
  std::optional<int64_t> status = statusValue ? integerField(*statusValue) : std::nullopt;
  if (!status) return invalid("Server response does not contain status code");
  if (*status == 0) {
    log().notice("%{public}s: Success status code", caller);
    return std::nullopt;
  }
  log().error("%{public}s: Error status code. Status code: %{public}lld", caller, static_cast<long long>(*status));
  const platform::Value* errorValue = object.find("errorNumber");
  std::optional<int64_t> errorNumber = errorValue ? integerField(*errorValue) : std::nullopt;
  if (!errorNumber) return invalid("Server response does not contain error code");
  switch (*errorNumber) {
    case 3709: log().notice("%{public}s: Request expired error code", caller); return std::nullopt;
    case 3710: log().notice("%{public}s: Previously approved error code", caller); return std::nullopt;
    case 3711: log().notice("%{public}s: Previously declined error code", caller); return std::nullopt;
    default:
      return KJError(0, "Server error", "Server response contains error. Error code: " + std::to_string(*errorNumber));
  }
}

KJExpected<FamilyPermissionService::PostedRequest> FamilyPermissionService::checkPostReply(
    const platform::Value& object) {
  if (!object.isDictionary()) return invalid101("Server response object is nil");
  const platform::Value& requestId = object["requestId"];
  std::optional<std::string> item = decimalString(object["salableVelmId"]);
  if (!requestId.isString() || !item) return invalid101("Server response missing needed keys");
  return PostedRequest{*item, requestId.stringValue()};
}

}  // namespace consentd
