#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Value.h"

// An error object of the font interfaces: a domain, a code, a description
// and a user-info dictionary. It travels (in arrays, replies and result
// records) as the dictionary {"domain", "code", "description", "userInfo"},
// a superset of the IPC layer's error value. Plain copyable data.
namespace platform::fonts {

inline constexpr const char* kQNUnderlyingErrorKey = "QNUnderlyingError";
// The framework's own error domains.
inline constexpr const char* kVJFontErrorDomain = "com.orvane.VJFont";
inline constexpr const char* kErrnoErrorDomain = "com.orvane.VJFont.errno";

struct FontError {
  std::string domain;
  int64_t code = 0;
  std::string description;
  Dictionary userInfo;

  Value toValue() const;
  // Reads the dictionary form; anything else reads as an error with an
  // empty domain and code 0.
  static FontError fromValue(const Value& value);
  // A POSIX error (errno) with a description.
  static FontError posix(int error, std::string description);
  bool operator==(const FontError&) const = default;
};

}  // namespace platform::fonts
