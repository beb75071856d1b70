#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/AtomicFile.h"
#include "platform/core/TrustedFile.h"
#include "platform/core/Value.h"
#include "platform/core/ValueCodec.h"

// Property lists: Values kept in files and carried as bytes.
//
// A property-list file holds the JSON encoding of one Value (ValueCodec.h),
// whatever its name ends in (files the system names "*.plist" keep their
// names). Written pretty-printed and atomically.
//
// As bytes (a property list inside a message or a data value) a property list
// is either that JSON text or the binary form: the four bytes 00 'L' 'V' '1'
// followed by the binary encoding of the value. A leading NUL never starts
// JSON text, so decodePropertyList tells the two apart.
// Every function here is safe to call from any thread.
namespace platform {

// Property-list files larger than this are not read.
inline constexpr size_t kMaxPropertyListFileBytes = 16u << 20;

enum class FileTrustPolicy {
  Any,             // read whatever the process may read
  RequireTrusted,  // the trust check of TrustedFile.h (configuration of root daemons)
  RequireTrustedSilently,  // the same, without its log line (the caller logs)
};

struct PropertyListRead {
  ReadStatus status = ReadStatus::Failed;
  Value value;        // the value when Ok, else null
  std::string error;  // why, when not Ok
  bool ok() const { return status == ReadStatus::Ok; }
};

// Reads and decodes a property-list file. Malformed content answers
// Malformed with the decoder's message; the file is left as it is.
PropertyListRead readPropertyList(const std::filesystem::path& file,
                                  FileTrustPolicy trust = FileTrustPolicy::Any,
                                  const CodecLimits& limits = {});

// Writes `value` as a pretty-printed JSON property-list file atomically.
// Returns an empty string on success, else why nothing was written (a value
// JSON has no form for, or the file error).
std::string writePropertyList(const std::filesystem::path& file, const Value& value,
                              const AtomicWriteOptions& options = {});

enum class PropertyListFormat { Json, Binary };

EncodeResult encodePropertyList(const Value& value, PropertyListFormat format,
                                const CodecLimits& limits = {});
// Decodes either form.
DecodeResult decodePropertyList(std::string_view bytes, const CodecLimits& limits = {});

}  // namespace platform
