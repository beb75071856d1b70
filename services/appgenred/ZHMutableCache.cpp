/*
 * Opens the category cache file for appending and keeps it made of whole records. Opening settles
 * the header first, by keeping it, writing it or replacing the file, then walks the records and
 * cuts off whatever follows the last whole one. Storing a category builds the record in memory and
 * appends it under the lock that lookups also take, so a lookup through the same object doesn't
 * meet a half-written record.
 */
#include "services/appgenred/ZHMutableCache.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/log/Log.h"
#include "services/appgenred/ZHCacheFormat.h"

namespace {
const platform::log::Handle& defaultLog() { return platform::log::handle("", ""); }

// Reads the bytes instead of seeking over them, because a seek past the end of the file succeeds
// and would hide a torn record.
bool skip(FILE* file, std::vector<uint8_t>& scratch, size_t length) {
  scratch.resize(length);
  return length == 0 || std::fread(scratch.data(), 1, length, file) == length;
}
}  // namespace

std::unique_ptr<ZHMutableCache> ZHMutableCache::initWithPath(const std::string& path, const std::string& version) {
  if (version.size() > zhcache::kMaxVersionLength) return nullptr;
  std::unique_ptr<ZHMutableCache> cache(new ZHMutableCache(path));
  // An alias of the member, so that on an early return the destructor closes whichever stream is
  // current.
  FILE*& file = cache->fFile;
  // This mode creates a missing file, keeps the content of an existing one and sends writes to its
  // end. The first read position isn't fixed by the C standard, hence the seek.
  file = std::fopen(path.c_str(), "a+b");
  if (!file || std::fseek(file, 0, SEEK_SET) != 0) return nullptr;

  size_t bytesRead = 0;
  if (!checkHeader(file, version, &bytesRead)) {
    // Zero bytes mean a new or empty file, which only needs its header. Anything else that fails
    // the check is unlinked and replaced, so its records are lost; a reader that still has the old
    // file open goes on reading the old content.
    if (bytesRead > 0) {
      std::fclose(file);
      file = nullptr;
      ::unlink(path.c_str());
      file = std::fopen(path.c_str(), "w+b");
      if (!file) return nullptr;
    }
    uint8_t prefix[zhcache::kHeaderPrefixSize] = {
        static_cast<uint8_t>(zhcache::kMagic), static_cast<uint8_t>(zhcache::kMagic >> 8),
        static_cast<uint8_t>(zhcache::kMagic >> 16), static_cast<uint8_t>(zhcache::kMagic >> 24),
        static_cast<uint8_t>(version.size())};
    // The flush is also what permits the reads below, since C requires one between writing and
    // reading on an update stream.
    if (std::fwrite(prefix, 1, sizeof prefix, file) != sizeof prefix ||
        std::fwrite(version.data(), 1, version.size(), file) != version.size() || std::fflush(file) != 0)
      return nullptr;
  }
  cache->fStart = std::ftell(file);
  if (cache->fStart < 0) return nullptr;

  // Find where the last whole record ends.
  long recordStart = cache->fStart;
  std::vector<uint8_t> scratch;
  for (;;) {
    long position = std::ftell(file);
    if (position < 0) return nullptr;
    // Taken before each record, so a break leaves it at the start of the torn one. With records at
    // 10 and 45, each of 10 + 20 + 5 bytes, and a file that ends at 90, the third header at 80 is
    // whole but its data isn't, and the file is cut to 80. After a clean end it equals the file
    // size and nothing is cut.
    recordStart = position;
    uint8_t raw[zhcache::kRecordHeaderSize];
    if (std::fread(raw, 1, sizeof raw, file) != sizeof raw) break;
    auto header = zhcache::decodeRecordHeader(raw);
    if (!skip(file, scratch, header.dataLength) || !skip(file, scratch, header.keyLength)) break;
  }
  if (std::fseek(file, 0, SEEK_END) != 0) return nullptr;
  long end = std::ftell(file);
  if (end < 0) return nullptr;
  if (recordStart < end) {
    std::fflush(file);
    if (::ftruncate(fileno(file), recordStart) != 0) return nullptr;
    std::fclose(file);
    file = std::fopen(path.c_str(), "a+b");
    // Without a stream the cache could not be written to safely: refuse it.
    if (!file) return nullptr;
  }
  return cache;
}

bool ZHMutableCache::setCategory(const zh::ZHCategory& category, const std::string& bundleId) {
  std::lock_guard lock(fLock);
  // The seek also lets the stream change from a lookup's reads to writing.
  if (!fFile || std::fseek(fFile, 0, SEEK_END) != 0) return false;
  auto archived = category.archive();
  if (!archived || archived->empty()) {
    defaultLog().error("Could not archive category for %{private}s", bundleId.c_str());
    return false;
  }
  const size_t d = archived->size(), k = bundleId.size();
  // Checked before the casts to 16 bits, which would wrap silently. Data and key may have 65525
  // bytes together, so a key of 20 leaves 65505 for the data.
  if (k == 0 || k > zhcache::kMaxField || d > zhcache::kMaxField || d + k + zhcache::kRecordHeaderSize > zhcache::kMaxField) {
    defaultLog().error("Category record for %{private}s does not fit the cache file (key %zu, data %zu bytes)",
                       bundleId.c_str(), k, d);
    return false;
  }
  // Kept as the length to cut back to if the write fails.
  long end = std::ftell(fFile);
  if (end < 0) return false;
  std::vector<uint8_t> record(zhcache::kRecordHeaderSize + d + k);
  zhcache::encodeRecordHeader({static_cast<uint16_t>(d + k + zhcache::kRecordHeaderSize), static_cast<uint16_t>(k),
                               zhcache::keyHash(bundleId), static_cast<uint16_t>(d),
                               static_cast<uint16_t>(category.hash())},
                              record.data());
  std::copy(archived->begin(), archived->end(), record.begin() + zhcache::kRecordHeaderSize);
  std::copy(bundleId.begin(), bundleId.end(), record.begin() + static_cast<long>(zhcache::kRecordHeaderSize + d));
  if (std::fwrite(record.data(), 1, record.size(), fFile) != record.size() || std::fflush(fFile) != 0) {
    // Leave no torn record behind for the readers.
    std::clearerr(fFile);
    // If the torn record can't be removed, the stream is given up: from then on this object stores
    // nothing and its lookups find nothing.
    if (::ftruncate(fileno(fFile), end) != 0) {
      std::fclose(fFile);
      fFile = nullptr;
    }
    return false;
  }
  return true;
}

std::string ZHMutableCache::description() const { return "<ZHMutableCache " + fPath + ">"; }
