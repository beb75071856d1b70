#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Value.h"

namespace platform::ipc {

// An error object of remote-object calls: what a proxy's error handler
// receives, and a value that method arguments and replies may carry (the
// errors of the services' own domains travel the same way).
struct Error {
  std::string domain;
  int64_t code = 0;
  std::string description;

  // Travels as the dictionary {"domain", "code", "description"}.
  Value toValue() const;
  static Error fromValue(const Value& value);
  bool operator==(const Error&) const = default;
};

// The layer's own error domain and codes.
inline constexpr const char* kErrorDomain = "com.lumaro.zyphlink";
enum ErrorCode : int64_t {
  kErrorConnectionInterrupted = 1,
  kErrorConnectionInvalid = 2,
  // The remote side refused the call: method outside its interface, or an
  // argument of a type the interface does not allow.
  kErrorCallRefused = 3,
  // The reply did not match the interface (wrong count or types).
  kErrorReplyInvalid = 4,
  // The call could not be sent (arguments the local interface refuses, or
  // no remote interface set).
  kErrorCallInvalid = 5,
};

Error makeError(int64_t code, std::string description);

}  // namespace platform::ipc
