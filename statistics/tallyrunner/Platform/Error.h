#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tallyrunner {

// The platform's error object: domain, code and the localized description.
struct Error {
  std::string domain;
  int64_t code = 0;
  std::string description;
};

// Stores the error when the caller asked for one (error out-parameters may be null).
inline void setError(std::optional<Error>* out, Error error) {
  if (out) *out = std::move(error);
}

}  // namespace tallyrunner
