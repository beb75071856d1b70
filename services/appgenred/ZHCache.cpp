/*
 * Reads the category cache file without an index in memory. Opening checks the header once and
 * remembers the offset of the first record; each lookup then scans from that offset to the end
 * under the lock, so its cost grows with the file. The header check is shared with the writing
 * subclass, which uses the count of bytes read to tell an empty file from a mismatched one.
 */
#include "services/appgenred/ZHCache.h"

#include <cstring>
#include <vector>

#include "platform/log/Log.h"
#include "services/appgenred/ZHCacheFormat.h"

namespace {
const platform::log::Handle& defaultLog() { return platform::log::handle("", ""); }

bool readExactly(FILE* file, void* buffer, size_t length) {
  return length == 0 || std::fread(buffer, 1, length, file) == length;
}
}  // namespace

// On success the stream stands just behind the version, which is where callers take the offset of
// the first record.
bool ZHCache::checkHeader(FILE* file, const std::string& version, size_t* bytesRead) {
  uint8_t prefix[zhcache::kHeaderPrefixSize];
  size_t got = std::fread(prefix, 1, sizeof prefix, file);
  if (bytesRead) *bytesRead = got;
  if (got != sizeof prefix) return false;
  // Put together byte by byte, so the result doesn't depend on the machine's byte order: A7 27 1A
  // 91 in the file gives 0x911A27A7.
  uint32_t magic = static_cast<uint32_t>(prefix[0]) | static_cast<uint32_t>(prefix[1]) << 8 |
                   static_cast<uint32_t>(prefix[2]) << 16 | static_cast<uint32_t>(prefix[3]) << 24;
  if (magic != zhcache::kMagic) {
    defaultLog().notice("Cache file magic number mismatch, expected %x, got %x", zhcache::kMagic, magic);
    return false;
  }
  // Callers must have limited the version to 255 bytes, since a length of 256 would be cast to 0
  // here. Versions of unequal length are turned down before their text is read.
  if (prefix[4] != static_cast<uint8_t>(version.size())) return false;
  std::vector<char> stored(version.size());
  if (!readExactly(file, stored.data(), stored.size())) return false;
  return std::memcmp(stored.data(), version.data(), version.size()) == 0;
}

std::unique_ptr<ZHCache> ZHCache::initWithPath(const std::string& path, const std::string& version) {
  if (version.size() > zhcache::kMaxVersionLength) return nullptr;
  std::unique_ptr<ZHCache> cache(new ZHCache(path));
  cache->fFile = std::fopen(path.c_str(), "rb");
  if (!cache->fFile) return nullptr;
  // On this and the later early return the destructor closes the stream.
  if (!checkHeader(cache->fFile, version, nullptr)) return nullptr;
  cache->fStart = std::ftell(cache->fFile);
  if (cache->fStart < 0) return nullptr;
  return cache;
}

ZHCache::~ZHCache() {
  if (fFile) std::fclose(fFile);
}

std::optional<zh::ZHCategory> ZHCache::categoryForBundleId(const std::string& bundleId) const {
  std::lock_guard lock(fLock);
  if (!fFile || std::fseek(fFile, fStart, SEEK_SET) != 0) return std::nullopt;
  // The hash spares most string comparisons; the full key still decides, because different
  // identifiers can share 16 bits.
  const uint16_t wantedHash = zhcache::keyHash(bundleId);
  std::optional<std::vector<uint8_t>> newest;
  std::vector<uint8_t> data;
  std::string key;
  for (;;) {
    uint8_t raw[zhcache::kRecordHeaderSize];
    if (!readExactly(fFile, raw, sizeof raw)) break;
    auto header = zhcache::decodeRecordHeader(raw);
    // A record without data or without a key ends the scan, as a short read does; a match found
    // before it still counts.
    if (header.dataLength == 0) break;
    data.resize(header.dataLength);
    if (!readExactly(fFile, data.data(), data.size())) break;
    if (header.keyLength == 0) break;
    key.resize(header.keyLength);
    if (!readExactly(fFile, key.data(), key.size())) break;
    // Later records of the same key are newer: keep reading.
    if (header.keyLength == bundleId.size() && header.keyHash == wantedHash && key == bundleId) newest = data;
  }
  if (!newest) return std::nullopt;
  return zh::ZHCategory::unarchive(*newest);
}

std::string ZHCache::description() const { return "<ZHCache " + fPath + ">"; }
