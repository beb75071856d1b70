#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/appgenred/Categories/ZHCategories.h"

// One application record of a store reply. Immutable.
class ZHWareportSearchResult {
 public:
  // The records of a reply body; nullopt with `error` set when the body is
  // not JSON, not an object, or its "results" is not an array. Elements that
  // are not valid records are skipped with a log line.
  static std::optional<std::vector<ZHWareportSearchResult>> wareportSearchResultsWithResultData(
      std::string_view data, zh::ZHError* error);
  // nullopt unless "trackName" and "bundleId" are strings and "genreIds" is
  // an array of strings. `record` is a JSON object.
  static std::optional<ZHWareportSearchResult> initWithSearchResultRecord(const void* record);

  const std::string& name() const { return fName; }
  const std::string& bundleID() const { return fBundleID; }
  const std::vector<std::string>& genreIDs() const { return fGenreIDs; }
  // "%@, %@, %@": name, bundle identifier, genre identifiers.
  std::string description() const;

 private:
  std::string fName;
  std::string fBundleID;
  std::vector<std::string> fGenreIDs;
};
