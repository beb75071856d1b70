#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "services/appgenred/Categories/ZHCategories.h"

// The reader of the append-only category cache file (ZHCacheFormat.h),
// keyed by bundle identifier. One stream per object; a mutex held for each
// whole lookup (and append, in ZHMutableCache) keeps the stream position to
// one thread at a time, so every method may be called from any thread.
// Nothing coordinates two objects or processes on one file.
class ZHCache {
 public:
  // Opens the file for reading; nullptr when it cannot be opened, its
  // header does not match the version, or the version does not fit the
  // header (more than 255 bytes).
  static std::unique_ptr<ZHCache> initWithPath(const std::string& path, const std::string& version);

  virtual ~ZHCache();
  ZHCache(const ZHCache&) = delete;
  ZHCache& operator=(const ZHCache&) = delete;

  // The category stored for the identifier; when it was stored more than
  // once, the newest record's. nullopt when none is stored (or the newest
  // record does not decode). Reads the file afresh from the first record.
  std::optional<zh::ZHCategory> categoryForBundleId(const std::string& bundleId) const;

  // "<ZHCache path>"
  virtual std::string description() const;

 protected:
  explicit ZHCache(std::string path) : fPath(std::move(path)) {}
  // Reads and checks the header at the stream's start. `bytesRead` tells
  // whether the file held anything.
  static bool checkHeader(FILE* file, const std::string& version, size_t* bytesRead);

  mutable std::mutex fLock;
  std::string fPath;
  FILE* fFile = nullptr;
  long fStart = 0;
};
