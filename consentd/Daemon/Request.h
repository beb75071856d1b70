#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "consentd/Daemon/RequestLocalizations.h"
#include "consentd/Mercuvo/URL.h"
#include "platform/core/Value.h"

namespace consentd {

// Status values of a request.
inline constexpr int64_t kRequestStatusPending = -1;
inline constexpr int64_t kRequestStatusDeclined = 0;
inline constexpr int64_t kRequestStatusApproved = 1;
inline constexpr int64_t kRequestStatusUnknown = -2;

// One purchase request as the daemon shows it. Immutable value; any thread.
// Its dictionary form travels in notifications and remote alerts, which
// other processes read: "date" (date), "identifier", "itemIdentifier",
// "localizations" (dictionary) are needed; "mocked" (bool), "offerName",
// "previewURL", "productURL" (URL texts) and "status" (integer) are not.
class Request {
 public:
  // `date` is in calendar seconds since 2001. Stores the arguments as given.
  Request(double date, std::string identifier, std::string itemIdentifier, RequestLocalizations localizations,
          bool mocked, std::optional<std::string> offerName, std::optional<URL> previewURL,
          std::optional<URL> productURL, int64_t status);

  // Nullopt when a needed key is missing or of the wrong type; values of the
  // wrong type count as absent; a URL text that is no URL means no URL.
  static std::optional<Request> initWithDictionary(const platform::Value& dictionary);

  double date() const { return fDate; }
  const std::string& identifier() const { return fIdentifier; }
  const std::string& itemIdentifier() const { return fItemIdentifier; }
  const RequestLocalizations& localizations() const { return fLocalizations; }
  bool isMocked() const { return fMocked; }
  const std::optional<std::string>& offerName() const { return fOfferName; }
  const std::optional<URL>& previewURL() const { return fPreviewURL; }
  const std::optional<URL>& productURL() const { return fProductURL; }
  int64_t status() const { return fStatus; }

  platform::Value compile() const;
  std::string description() const;

  bool operator==(const Request&) const = default;

 private:
  double fDate;
  std::string fIdentifier;
  std::string fItemIdentifier;
  RequestLocalizations fLocalizations;
  bool fMocked;
  std::optional<std::string> fOfferName;
  std::optional<URL> fPreviewURL;
  std::optional<URL> fProductURL;
  int64_t fStatus;
};

}  // namespace consentd
