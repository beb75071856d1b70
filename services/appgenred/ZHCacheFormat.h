#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The category cache file (all integers little-endian):
//   header  u32 magic 0x911A27A7, u8 version length n, n bytes of version
//   records back to back to the end of the file, each
//     u16 record size (data + key + 10), u16 key length k, u16 key hash,
//     u16 data length d, u16 value hash, d bytes archived category,
//     k bytes bundle identifier (UTF-8)
namespace zhcache {

inline constexpr uint32_t kMagic = 0x911A27A7;
inline constexpr size_t kHeaderPrefixSize = 5;
inline constexpr size_t kRecordHeaderSize = 10;
inline constexpr size_t kMaxField = 0xFFFF;
inline constexpr size_t kMaxVersionLength = 0xFF;

// FNV-1a (32-bit) over the key's bytes, folded to 16 bits.
inline uint16_t keyHash(std::string_view key) {
  uint32_t h = 0x811C9DC5u;
  for (unsigned char c : key) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<uint16_t>((h >> 16) ^ h);
}

struct RecordHeader {
  uint16_t recordSize = 0;
  uint16_t keyLength = 0;
  uint16_t keyHash = 0;
  uint16_t dataLength = 0;
  uint16_t valueHash = 0;
};

inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void writeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline RecordHeader decodeRecordHeader(const uint8_t* p) {
  return {readU16(p), readU16(p + 2), readU16(p + 4), readU16(p + 6), readU16(p + 8)};
}

inline void encodeRecordHeader(const RecordHeader& h, uint8_t* p) {
  writeU16(p, h.recordSize);
  writeU16(p + 2, h.keyLength);
  writeU16(p + 4, h.keyHash);
  writeU16(p + 6, h.dataLength);
  writeU16(p + 8, h.valueHash);
}

}  // namespace zhcache
