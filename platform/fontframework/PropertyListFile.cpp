#include "platform/fontframework/PropertyListFile.h"

#include "platform/core/PropertyList.h"

namespace platform::fonts {

PlistRead readPlistFile(const std::filesystem::path& file) {
  PlistRead result;
  FileRead read = readFile(file, kMaxPropertyListFileBytes);
  if (read.status == ReadStatus::Missing) return result;
  result.exists = true;
  if (!read.ok()) {
    result.error = read.error;
    return result;
  }
  DecodeResult decoded = decodePropertyList(read.bytes);
  if (!decoded) {
    result.error = decoded.error;
    return result;
  }
  result.value = std::move(decoded.value);
  return result;
}

std::string writeBinaryPlistFile(const std::filesystem::path& file, const Value& value) {
  EncodeResult encoded = encodePropertyList(value, PropertyListFormat::Binary);
  if (!encoded) return encoded.error;
  return writeFileAtomically(file, encoded.bytes);
}

}  // namespace platform::fonts
