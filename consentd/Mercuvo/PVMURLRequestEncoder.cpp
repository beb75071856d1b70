/*
 * Turns a URL or an existing request, plus parameters, into a request ready to send. Both public
 * methods copy the encoder, move to a task thread and go through encode(), whose outcome settles
 * the promise. encode() places the parameters first, then adds client headers, the bag's host
 * patterns and the account's authentication, and ends with the credential check, which depends on
 * those earlier steps.
 */
#include "consentd/Mercuvo/PVMURLRequestEncoder.h"

#include <cctype>
#include <cstdio>

#include "consentd/Mercuvo/PVMErrors.h"
#include "consentd/Mercuvo/PVMURLSession.h"
#include "platform/core/ValueCodec.h"

namespace consentd {
namespace {

std::string percentEncode(std::string_view text) {
  std::string out;
  // Works on bytes, not characters, so "é" in UTF-8 becomes "%C3%A9" and a space becomes "%20".
  // The unsigned type keeps bytes above 127 valid for isalnum().
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

std::string scalarText(const platform::Value& value) {
  if (value.isString()) return value.stringValue();
  if (value.isBool()) return value.boolValue() ? "1" : "0";
  if (value.isInt()) return std::to_string(value.int64Value());
  if (value.isUInt()) return std::to_string(value.uint64Value());
  if (value.isDouble()) {
    char text[64];
    // Seventeen significant digits are enough to read back the same double, though 0.1 is written
    // as 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value.doubleValue());
    return text;
  }
  // Whatever is not a plain scalar goes out as its JSON text, which formText() then
  // percent-encodes.
  auto encoded = platform::encodeJson(value);
  return encoded.bytes;
}

// Both keys and values are escaped, so a '&' or '=' inside them cannot split a pair: a = 1 and b =
// "x y" give "a=1&b=x%20y". An empty dictionary gives an empty string.
std::string formText(const platform::Dictionary& parameters) {
  std::string out;
  for (const auto& [key, value] : parameters) {
    if (!out.empty()) out += '&';
    out += percentEncode(key) + "=" + percentEncode(scalarText(value));
  }
  return out;
}

KJError encoderError(int64_t code, std::string message) {
  return KJError(code, "Request error", std::move(message), std::nullopt, kMercuvoErrorDomain);
}

}  // namespace

PVMBagKeySet PVMURLRequestEncoder::bagKeySet() {
  PVMMutableBagKeySet keys;
  keys.addBagKey("trustedDomains", PVMBagValueType::kArray);
  return keys;
}

PVMURLRequestPromise::Ptr PVMURLRequestEncoder::requestWithMethod(int method, const PVMBagValue& bagURL,
                                                                  const platform::Dictionary& parameters) const {
  auto promise = PVMURLRequestPromise::make();
  // The job works on its own copy, so the encoder may be changed or destroyed before the job runs.
  PVMURLRequestEncoder copy = *this;
  PVMTaskPool::shared().async([promise, copy, method, bagURL, parameters] {
    KJError error(0, "", "");
    std::optional<URL> url = bagURL.URLValueWithError(&error);
    if (!url) {
      promise->finishWithError(error);
      return;
    }
    auto encoded = copy.encode(std::make_shared<PVMMutableURLRequest>(*url), method, parameters);
    if (encoded) promise->finishWithResult(encoded.value());
    else promise->finishWithError(encoded.error());
  });
  return promise;
}

PVMURLRequestPromise::Ptr PVMURLRequestEncoder::requestByEncodingRequest(
    const std::shared_ptr<const PVMURLRequest>& request, const std::optional<platform::Dictionary>& parameters) const {
  auto promise = PVMURLRequestPromise::make();
  PVMURLRequestEncoder copy = *this;
  PVMTaskPool::shared().async([promise, copy, request, parameters] {
    // The caller's request is const and may be read elsewhere, so the changes go into a new
    // object.
    auto mutableRequest = std::make_shared<PVMMutableURLRequest>(request->url());
    mutableRequest->setMethod(request->method());
    mutableRequest->setBody(request->body());
    for (const auto& [name, value] : request->headers()) mutableRequest->setValueForHTTPHeaderField(value, name);
    int method = request->method() == "GET"      ? kPVMMethodGET
                 : request->method() == "DELETE" ? kPVMMethodDELETE
                 : request->method() == "PUT"    ? kPVMMethodPUTJSON
                                                 : kPVMMethodPOSTJSON;
    auto encoded = copy.encode(mutableRequest, method, parameters);
    if (encoded) promise->finishWithResult(encoded.value());
    else promise->finishWithError(encoded.error());
  });
  return promise;
}

// Takes over the request and may replace it with another object, so callers must use the returned
// pointer. An error return means no request is handed out.
KJExpected<std::shared_ptr<PVMURLRequest>> PVMURLRequestEncoder::encode(
    std::shared_ptr<PVMMutableURLRequest> request, int method,
    const std::optional<platform::Dictionary>& parameters) const {
  const URL& url = request->url();
  if (url.scheme() != "https" && url.scheme() != "http")
    return encoderError(kPVMErrorInsecureURL, "Only http and https URLs can be requested");
  switch (method) {
    case kPVMMethodGET:
    case kPVMMethodDELETE: {
      request->setMethod(method == kPVMMethodGET ? "GET" : "DELETE");
      if (parameters && !parameters->empty()) {
        std::string base = url.absoluteString();
        std::string fragment;
        if (size_t hash = base.find('#'); hash != std::string::npos) {
          fragment = base.substr(hash);
          base.resize(hash);
        }
        base += base.find('?') == std::string::npos ? '?' : '&';
        base += formText(*parameters);
        base += fragment;
        std::optional<URL> withQuery = URL::parse(base);
        if (!withQuery) return encoderError(kPVMErrorUnknown, "The parameters do not form a URL");
        // A request's URL is fixed at construction, so a changed URL needs a new object that takes
        // over the method and headers.
        auto rebuilt = std::make_shared<PVMMutableURLRequest>(*withQuery);
        rebuilt->setMethod(request->method());
        for (const auto& [name, value] : request->headers()) rebuilt->setValueForHTTPHeaderField(value, name);
        // This may free the old request, and `url` refers into it, so `url` must not be read after
        // this point.
        request = rebuilt;
      }
      break;
    }
    case kPVMMethodPOSTForm:
      request->setMethod("POST");
      request->setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
      request->setBody(parameters ? formText(*parameters) : "");
      break;
    case kPVMMethodPUTJSON:
    case kPVMMethodPOSTJSON: {
      request->setMethod(method == kPVMMethodPUTJSON ? "PUT" : "POST");
      // Absent parameters leave an existing body and its Content-Type as they are, while an empty
      // dictionary still replaces both.
      if (parameters) {
        auto json = platform::encodeJson(platform::Value(*parameters));
        if (!json) return encoderError(kPVMErrorUnknown, "The parameters cannot be encoded: " + json.error);
        request->setValueForHTTPHeaderField("application/json", "Content-Type");
        request->setBody(json.bytes);
      }
      break;
    }
    default:
      return encoderError(kPVMErrorUnknown, "Unknown request method " + std::to_string(method));
  }
  // Set after the caller's headers are in place, so the encoder's client information replaces any
  // fields of the same names.
  request->setValueForHTTPHeaderField(fClientInfo.userAgent(), "User-Agent");
  request->setValueForHTTPHeaderField(fClientInfo.bundleIdentifier(), "X-Pvm-Client");
  request->setValueForHTTPHeaderField(accountMediaTypeName(fClientInfo.accountMediaType()), "X-Pvm-Media-Type");
  // The patterns must be on the request before the policy check below. Failing to read them does
  // not itself end the encoding.
  if (fBag) {
    KJError error(0, "", "");
    std::optional<std::vector<std::string>> hosts = fBag->credentialHostPatterns(&error);
    if (hosts) request->setCredentialHostPatterns(std::move(*hosts));
  }
  if (fAccount) {
    // The explicit mark matters for an account without a token: X-Pvm-DSID is not a credential
    // header name, so the header scan alone would not count the request as credentialed.
    request->markCredentialed();
    request->setValueForHTTPHeaderField(std::to_string(fAccount->DSID), "X-Pvm-DSID");
    // Without a token the optional is empty and no Authorization field is added, rather than one
    // with a bare "Bearer ".
    request->setNullableValueForHTTPHeaderField(
        fAccount->authToken ? std::optional<std::string>("Bearer " + *fAccount->authToken) : std::nullopt,
        "Authorization");
    // Comes last because it judges the finished request; a refusal becomes the promise's error and
    // the request is dropped.
    if (std::optional<KJError> refused = PVMURLSession::credentialPolicyError(*request)) return *refused;
  }
  return std::shared_ptr<PVMURLRequest>(std::move(request));
}

}  // namespace consentd
