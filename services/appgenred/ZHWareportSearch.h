#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/appgenred/Categories/ZHCategories.h"
#include "services/appgenred/ZHWareportSearchResult.h"

// Queries of the application store's lookup web service, one object per
// store lookup. Each query runs synchronously on the calling thread (over
// HTTPS with certificate and host verification, bounded in time and size)
// and calls its completion before it returns. One thread at a time.
class ZHWareportSearch {
 public:
  // Applications by platform key, errors by platform key.
  using AppsByPlatform = std::map<std::string, std::vector<ZHWareportSearchResult>>;
  using ErrorsByPlatform = std::map<std::string, zh::ZHError>;
  using Completion = std::function<void(const std::optional<AppsByPlatform>&, const std::optional<ErrorsByPlatform>&)>;
  using QueryItems = std::vector<std::pair<std::string, std::string>>;

  // Transfer errors are in this domain, with libcurl's code.
  static constexpr const char* kTransferErrorDomain = "ZHTransferErrorDomain";
  static constexpr size_t kMaxReplyBytes = 8u << 20;
  static constexpr long kConnectTimeoutSeconds = 15;
  static constexpr long kTransferTimeoutSeconds = 60;

  // The calling process's bundle identifier attributes the traffic to it
  // (none: to this service).
  explicit ZHWareportSearch(std::optional<std::string> callingProcessBundleID);

  // "/lookup" with "bundleId" (identifiers joined by ",") and "country".
  void lookupAppWithBundleIDs(const std::string& joinedBundleIDs, uint32_t deviceFamily, const Completion& completion);
  // "/search" with "limit", "term" and "country".
  void searchForAppsNamed(const std::string& term, uint32_t deviceFamily, uint64_t resultLimit,
                          const Completion& completion);
  void performSondrelQueryWithURLComponents(const std::string& path, QueryItems items, uint32_t deviceFamily,
                                            const Completion& completion);
  static void handleSearchResultsWithTaskData(const std::optional<std::string>& data, const std::string& platformKey,
                                              const std::optional<zh::ZHError>& error, const Completion& completion);

  const std::optional<std::string>& callingProcessBundleID() const { return fCallingProcessBundleID; }

  // The query URL of a base URL, path and items (values percent-encoded);
  // nullopt, with the reason in `error`, when the base URL is not https (or
  // http to a loopback host).
  static std::optional<std::string> queryURL(const std::string& baseURL, const std::string& path,
                                             const QueryItems& items, std::string* error);
  // The country code of the current locale ("US" when none is set).
  static std::string currentCountryCode();

 private:
  std::optional<std::string> fCallingProcessBundleID;
};
