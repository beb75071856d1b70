#pragma once

#include <memory>
#include <string>

#include "services/appgenred/ZHCache.h"

// The writer of the category cache file: creates the file or starts it anew
// when its header does not match, cuts off a torn last record when it
// opens, and appends records. Threads as for ZHCache.
class ZHMutableCache : public ZHCache {
 public:
  // nullptr when the file cannot be opened, created, positioned or repaired,
  // or the version does not fit the header.
  static std::unique_ptr<ZHMutableCache> initWithPath(const std::string& path, const std::string& version);

  // Appends one record (an identifier already stored gets a further one,
  // which lookups then prefer). False, with nothing written, when the
  // category cannot be archived, when the key, the archive or the record
  // would not fit its 16-bit field, or when the write fails (a partly
  // written record is cut off again).
  bool setCategory(const zh::ZHCategory& category, const std::string& bundleId);

  std::string description() const override;

 private:
  using ZHCache::ZHCache;
};
