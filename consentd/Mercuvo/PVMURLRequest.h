#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "consentd/Mercuvo/URL.h"

namespace consentd {

// An HTTP request as the session sends it: method, URL, header fields in
// the order they were set, body, and the host patterns that may receive its
// credentials (set by the encoder from the bag). Immutable; the encoder
// gives PVMMutableURLRequest objects, which accept further header fields.
// Not thread-safe to modify; a const request may be read anywhere.
class PVMURLRequest {
 public:
  using Header = std::pair<std::string, std::string>;

  explicit PVMURLRequest(URL url) : fURL(std::move(url)) {}
  virtual ~PVMURLRequest() = default;

  const URL& url() const { return fURL; }
  // "GET" unless set.
  const std::string& method() const { return fMethod; }
  const std::vector<Header>& headers() const { return fHeaders; }
  // The value of a header field (case-insensitive name), or nullopt.
  std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const;
  const std::string& body() const { return fBody; }
  const std::vector<std::string>& credentialHostPatterns() const { return fCredentialHosts; }

  // True when the request carries a password, a token or account
  // authentication (see isCredentialHeader): it then goes only over https
  // to a credential host, and never follows redirects.
  bool carriesCredentials() const;

 protected:
  bool fCredentialed = false;
  URL fURL;
  std::string fMethod = "GET";
  std::vector<Header> fHeaders;
  std::string fBody;
  std::vector<std::string> fCredentialHosts;
};

class PVMMutableURLRequest : public PVMURLRequest {
 public:
  using PVMURLRequest::PVMURLRequest;

  void setMethod(std::string method) { fMethod = std::move(method); }
  void setBody(std::string body) { fBody = std::move(body); }
  void setCredentialHostPatterns(std::vector<std::string> patterns) { fCredentialHosts = std::move(patterns); }
  // Marks the request as carrying account authentication.
  void markCredentialed() { fCredentialed = true; }
  // Sets (or replaces) a header field. Values with line breaks are refused.
  void setValueForHTTPHeaderField(std::string value, std::string name);
  // The Nodwell framework's nullable form: an absent value sets nothing.
  void setNullableValueForHTTPHeaderField(const std::optional<std::string>& value, std::string name);
};

// Header fields that carry secrets: they are redacted in the request log
// and make a request credentialed. Case-insensitive.
bool isCredentialHeader(std::string_view name);

}  // namespace consentd
