#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace consentd {

// One entry of the request store's file:
//   {"itemIdentifier": <string>, "requestIdentifier": <string>,
//    "timeInterval": <seconds since 1970 as a double; 0 when no date>}
// Plain value; any thread.
class RequestStoreItem {
 public:
  // `date` in calendar seconds since 2001, or none.
  RequestStoreItem(std::string itemIdentifier, std::string requestIdentifier, std::optional<double> date);

  // Nullopt unless "itemIdentifier" and "requestIdentifier" are strings. A
  // missing or non-numeric "timeInterval" reads as 0 (1970-01-01).
  static std::optional<RequestStoreItem> initWithDictionary(const platform::Value& dictionary);

  const std::string& itemIdentifier() const { return fItemIdentifier; }
  const std::string& requestIdentifier() const { return fRequestIdentifier; }
  const std::optional<double>& date() const { return fDate; }
  void setItemIdentifier(std::string value) { fItemIdentifier = std::move(value); }
  void setRequestIdentifier(std::string value) { fRequestIdentifier = std::move(value); }
  void setDate(std::optional<double> date) { fDate = date; }

  platform::Value compile() const;
  std::string description() const;

 private:
  std::string fItemIdentifier;
  std::string fRequestIdentifier;
  std::optional<double> fDate;
};

}  // namespace consentd
