#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

// The two encodings of a Value.
//
// JSON (property-list files, configuration, anything a person may read):
//   null, true/false, strings, arrays and objects as in JSON; objects keep
//   the dictionary's key order. Int is a JSON integer; Double a JSON number
//   that always carries a fraction or exponent ("1.0"), so it reads back as
//   Double. Kinds JSON has no form for are one-key objects with a tag:
//     {"$uint": 18446744073709551615}      UInt (always tagged)
//     {"$date": 788918400.5}               Date (seconds since 2001)
//     {"$data": "AAEC/w=="}                Data (standard base64, padded)
//     {"$double": "nan" | "inf" | "-inf"}  non-finite Double
//     {"$dict": {...}}                     a dictionary that would itself read
//                                          as a tag (exactly one key, which is
//                                          one of these tags)
//   A plain JSON integer beyond INT64_MAX reads as UInt, one beyond the
//   64-bit ranges is an error, and a number with a fraction or exponent reads
//   as Double.
//   Any other object is a dictionary. A FileDescriptor cannot be encoded.
//   Duplicate keys and invalid UTF-8 are errors.
//
// Binary (message bodies; compact, canonical): one tag byte, then
//   0x00 null | 0x01 false | 0x02 true
//   0x03 Int      zigzag varint
//   0x04 UInt     varint
//   0x05 Double   8 bytes, IEEE-754 little-endian
//   0x06 String   varint length, UTF-8 bytes
//   0x07 Data     varint length, bytes
//   0x08 Date     8 bytes, IEEE-754 little-endian
//   0x09 Array    varint count, the elements
//   0x0A Dict     varint count, then count times (varint length, key, value)
//   0x0B FileDescriptor varint index (<= UINT32_MAX)
//   Varints are unsigned LEB128, at most 10 bytes, without redundant
//   trailing zero groups. Decoding takes exactly one value and rejects any
//   byte after it, unknown tags, overlong varints, lengths beyond the input,
//   duplicate keys and invalid UTF-8. Tags 0x0C..0xFF are reserved.
//
// Both decoders are bounded: nesting depth, total element count and input
// size are limited, no allocation is sized by a count before the bytes it
// claims were seen to exist, and malformed input gives an error, never a
// crash. All functions are safe to call concurrently.
namespace platform {

struct CodecLimits {
  // Values nested deeper than this are rejected (the top value is at depth 1,
  // the elements of a top-level array at depth 2).
  size_t maxDepth = 128;
  // Values in all (the top value, each element, each dictionary value).
  size_t maxElements = 1u << 20;
  // Input (decoding) or output (encoding) bytes.
  size_t maxBytes = 64u << 20;
};

struct DecodeResult {
  Value value;          // null on failure
  std::string error;    // empty on success
  size_t offset = 0;    // input offset of the failure (JSON: of a syntax
                        // error; 0 when the error has no one place)
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

struct EncodeResult {
  std::string bytes;    // empty on failure
  std::string error;    // empty on success
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

struct JsonStyle {
  // Two-space indentation and one entry per line (files); else compact.
  bool pretty = false;
};

EncodeResult encodeJson(const Value& value, JsonStyle style = {}, const CodecLimits& limits = {});
DecodeResult decodeJson(std::string_view text, const CodecLimits& limits = {});

EncodeResult encodeBinary(const Value& value, const CodecLimits& limits = {});
// Appends the encoding to `out` (so a frame header may precede it). On
// failure `out` is left as it was and the error is returned; on success the
// result is empty.
std::string encodeBinaryInto(const Value& value, std::string& out, const CodecLimits& limits = {});
DecodeResult decodeBinary(std::string_view bytes, const CodecLimits& limits = {});

}  // namespace platform
