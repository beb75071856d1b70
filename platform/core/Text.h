#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

// Text helpers of the value encodings. Safe to call from any thread.
namespace platform {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF).
bool isValidUtf8(std::string_view text);

// Standard base64 with padding.
std::string encodeBase64(const Bytes& bytes);
// Strict: padded, no whitespace, no bits left over; nullopt otherwise.
std::optional<Bytes> decodeBase64(std::string_view text);

// A one-line text of a value for logs and messages: the compact JSON
// encoding, with a file descriptor shown as {"$fd": N}. Never fails (a value
// JSON cannot hold is shown by its kind, as in "<invalid string>").
std::string describe(const Value& value);

}  // namespace platform
