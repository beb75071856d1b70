/*
 * Looks up and sets header fields without regard to case, and decides whether a request counts as
 * carrying credentials. That decision combines an explicit mark with a scan of the header names.
 */
#include "consentd/Mercuvo/PVMURLRequest.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace consentd {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  // The views need not end in a null byte, so sizes are compared first and the comparison is
  // bounded.
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Only the characters of `name` are lowered, so `word` must be given in lower case.
bool containsWord(std::string_view name, std::string_view word) {
  auto it = std::search(name.begin(), name.end(), word.begin(), word.end(),
                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return it != name.end();
}

}  // namespace

bool isCredentialHeader(std::string_view name) {
  static constexpr std::string_view kNames[] = {"Authorization", "Proxy-Authorization", "Cookie",
                                                "X-QF-Password", "X-QF-TouchToken", "X-Pvm-Auth-Token"};
  for (auto known : kNames)
    if (sameName(name, known)) return true;
  // Catches names outside the list, for example "X-Session-Token", which contains "token".
  return containsWord(name, "password") || containsWord(name, "token");
}

std::optional<std::string> PVMURLRequest::valueForHTTPHeaderField(std::string_view name) const {
  for (const auto& [field, value] : fHeaders)
    if (sameName(field, name)) return value;
  return std::nullopt;
}

bool PVMURLRequest::carriesCredentials() const {
  if (fCredentialed) return true;
  for (const auto& header : fHeaders)
    if (isCredentialHeader(header.first)) return true;
  return false;
}

void PVMMutableURLRequest::setValueForHTTPHeaderField(std::string value, std::string name) {
  // A line break would end the field early and let the rest be read as another header, so such
  // input is dropped without any report to the caller.
  if (value.find_first_of("\r\n") != std::string::npos || name.find_first_of("\r\n: ") != std::string::npos ||
      name.empty())
    return;
  for (auto& header : fHeaders) {
    if (sameName(header.first, name)) {
      // A replaced field keeps its position and the spelling of its first name, so a name appears
      // once whatever its case.
      header.second = std::move(value);
      return;
    }
  }
  fHeaders.emplace_back(std::move(name), std::move(value));
}

void PVMMutableURLRequest::setNullableValueForHTTPHeaderField(const std::optional<std::string>& value,
                                                              std::string name) {
  if (value) setValueForHTTPHeaderField(*value, std::move(name));
}

}  // namespace consentd
