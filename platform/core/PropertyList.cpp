/*
 * Carries Values to and from files and byte strings, leaving the encoding to the JSON and binary
 * codecs. Files are JSON, read under a size cap and the chosen trust check; byte strings may also
 * be binary, told apart by a prefix.
 */
#include "platform/core/PropertyList.h"

#include <algorithm>

namespace platform {
namespace {
// The explicit length is needed: measured as a C string, the text would end at its leading NUL.
constexpr std::string_view kBinaryMagic{"\0LV1", 4};
}  // namespace

PropertyListRead readPropertyList(const std::filesystem::path& file, FileTrustPolicy trust,
                                  const CodecLimits& limits) {
  const size_t maxBytes = std::min(limits.maxBytes, kMaxPropertyListFileBytes);
  FileRead read = trust == FileTrustPolicy::Any ? readFile(file, maxBytes)
                  : readTrustedFile(file, maxBytes,
                                    trust == FileTrustPolicy::RequireTrusted ? TrustFailureLog::Error
                                                                             : TrustFailureLog::Silent);
  PropertyListRead result;
  result.status = read.status;
  if (!read.ok()) {
    result.error = std::move(read.error);
    return result;
  }
  DecodeResult decoded = decodeJson(read.bytes, limits);
  if (!decoded) {
    result.status = ReadStatus::Malformed;
    result.error = decoded.error + " at offset " + std::to_string(decoded.offset);
    return result;
  }
  result.value = std::move(decoded.value);
  return result;
}

std::string writePropertyList(const std::filesystem::path& file, const Value& value,
                              const AtomicWriteOptions& options) {
  EncodeResult encoded = encodeJson(value, JsonStyle{.pretty = true});
  if (!encoded) return encoded.error;
  return writeFileAtomically(file, encoded.bytes, options);
}

EncodeResult encodePropertyList(const Value& value, PropertyListFormat format, const CodecLimits& limits) {
  if (format == PropertyListFormat::Json) return encodeJson(value, {}, limits);
  EncodeResult result;
  result.bytes.assign(kBinaryMagic);
  CodecLimits body = limits;
  // The prefix comes out of the caller's budget: 100 leaves 96 for the body. A limit of 4 or less
  // gives 0 instead of wrapping around to a huge size.
  body.maxBytes = limits.maxBytes > kBinaryMagic.size() ? limits.maxBytes - kBinaryMagic.size() : 0;
  result.error = encodeBinaryInto(value, result.bytes, body);
  if (!result.ok()) result.bytes.clear();
  return result;
}

DecodeResult decodePropertyList(std::string_view bytes, const CodecLimits& limits) {
  if (bytes.starts_with(kBinaryMagic)) {
    DecodeResult result = decodeBinary(bytes.substr(kBinaryMagic.size()), limits);
    // The decoder counts from behind the prefix; adding its 4 bytes turns 10 into 14, an offset
    // into the caller's bytes.
    if (!result) result.offset += kBinaryMagic.size();
    return result;
  }
  return decodeJson(bytes, limits);
}

}  // namespace platform
