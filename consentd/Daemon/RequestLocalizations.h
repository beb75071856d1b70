#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace consentd {

// The four texts shown with a request. Immutable value; any thread.
// A text may be absent (a localized text that could not be found).
class RequestLocalizations {
 public:
  RequestLocalizations(std::optional<std::string> approve, std::optional<std::string> body,
                       std::optional<std::string> decline, std::optional<std::string> title);

  // Needs "approve", "body", "decline" and "title", all strings.
  static std::optional<RequestLocalizations> initWithDictionary(const platform::Value& dictionary);

  const std::optional<std::string>& approve() const { return fApprove; }
  const std::optional<std::string>& body() const { return fBody; }
  const std::optional<std::string>& decline() const { return fDecline; }
  const std::optional<std::string>& title() const { return fTitle; }

  // The dictionary form; absent texts are left out.
  platform::Value compile() const;
  std::string description() const;

  bool operator==(const RequestLocalizations&) const = default;

 private:
  std::optional<std::string> fApprove;
  std::optional<std::string> fBody;
  std::optional<std::string> fDecline;
  std::optional<std::string> fTitle;
};

// Sets `key` when the value is present (the Nodwell framework's nullable set).
void kjSetNullableObject(platform::Dictionary& dictionary, const char* key, const std::optional<std::string>& value);
// The string under `key`, or nullopt when absent or of another type.
std::optional<std::string> kjStringForKey(const platform::Value& dictionary, const char* key);

}  // namespace consentd
