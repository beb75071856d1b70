#include "services/appgenred/ZHWareportSearchResult.h"

#include <nlohmann/json.hpp>

#include "services/appgenred/Log.h"

using appgenred::lookupLog;
using nlohmann::json;

std::optional<ZHWareportSearchResult> ZHWareportSearchResult::initWithSearchResultRecord(const void* opaque) {
  const json& record = *static_cast<const json*>(opaque);
  const std::string text = record.dump();
  auto name = record.find("trackName");
  if (name == record.end() || !name->is_string()) {
    lookupLog().error("Name must be a QNString. Search result record: %@", text.c_str());
    return std::nullopt;
  }
  auto bundle = record.find("bundleId");
  if (bundle == record.end() || !bundle->is_string()) {
    lookupLog().error("Bundle ID must be a QNString. Search result record: %@", text.c_str());
    return std::nullopt;
  }
  auto genres = record.find("genreIds");
  if (genres == record.end() || !genres->is_array()) {
    lookupLog().error("Genre IDs must be a QNArray. Search result record: %@", text.c_str());
    return std::nullopt;
  }
  ZHWareportSearchResult result;
  for (const auto& genre : *genres) {
    if (!genre.is_string()) {
      lookupLog().error("Genre ID must be a QNString. Search result record: %@", text.c_str());
      return std::nullopt;
    }
    result.fGenreIDs.push_back(genre.get<std::string>());
  }
  result.fName = name->get<std::string>();
  result.fBundleID = bundle->get<std::string>();
  return result;
}

std::optional<std::vector<ZHWareportSearchResult>> ZHWareportSearchResult::wareportSearchResultsWithResultData(
    std::string_view data, zh::ZHError* error) {
  json body;
  try {
    body = json::parse(data);
  } catch (const json::parse_error& e) {
    if (error) *error = {"com.lumaro.json", 1, e.what(), {}};
    lookupLog().notice("Could not serialize result data with error: %@", e.what());
    return std::nullopt;
  }
  if (!body.is_object()) {
    if (error) *error = {zh::ZHErrorDomain, 2002, "Corrupt search record", {}};
    lookupLog().notice("Corrupt search record: %{private}s", body.dump().c_str());
    return std::nullopt;
  }
  auto results = body.find("results");
  if (results == body.end() || !results->is_array()) {
    if (error) *error = {zh::ZHErrorDomain, 2002, "Corrupt search results", {}};
    lookupLog().notice("Corrupt search results: %{private}s", body.dump().c_str());
    return std::nullopt;
  }
  lookupLog().notice("ZHWareportSearchResult results: %{private}s", results->dump().c_str());
  std::vector<ZHWareportSearchResult> list;
  for (const auto& element : *results) {
    std::string text = element.dump();
    if (!element.is_object()) {
      lookupLog().notice("Corrupt result record: %{private}s", text.c_str());
      continue;
    }
    auto result = initWithSearchResultRecord(&element);
    if (result) {
      lookupLog().notice("ZHWareportSearchResult searchResult: %{private}s", result->description().c_str());
      lookupLog().debug("Successfully resolved search result: %{private}s", result->description().c_str());
      list.push_back(std::move(*result));
    } else {
      lookupLog().notice("Could not resolve app from search result record: %{private}s", text.c_str());
    }
  }
  return list;
}

std::string ZHWareportSearchResult::description() const {
  std::string genres = "(";
  for (size_t i = 0; i < fGenreIDs.size(); ++i) genres += (i ? ", " : "") + fGenreIDs[i];
  genres += ")";
  return fName + ", " + fBundleID + ", " + genres;
}
