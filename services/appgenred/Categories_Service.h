#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/Queue.h"
#include "services/appgenred/Categories/ZHCategories.h"
#include "services/appgenred/ZHCache.h"

// The exported object of the app-categories service: categories of
// installed apps from their records, and of any bundle identifiers from the
// store's lookup service in up to three passes (the platform's family,
// desktop, television).
//
// Threads: the request methods may be called from any thread (the
// connections' queue); each request runs on `queue`, one at a time, under an
// OS transaction held until its reply has been made. The reply runs on
// `queue`.
class Categories_Service {
 public:
  using ReplyHandler =
      std::function<void(const std::optional<platform::Dictionary>& dictionary, const std::optional<zh::ZHError>& error)>;
  using Completion =
      std::function<void(const std::optional<zh::ZHError>& error, const std::optional<platform::Dictionary>& dictionary)>;

  // The service is made without a cache; `cachedData` is kept only.
  explicit Categories_Service(std::shared_ptr<ZHCache> cachedData);
  ~Categories_Service();
  Categories_Service(const Categories_Service&) = delete;
  Categories_Service& operator=(const Categories_Service&) = delete;

  // `callingProcessName` is the bundle identifier of the client whose
  // connection the request came on (none when unknown).
  void genreIDsAndCounterpartIdentifiersForInstalledBundleIDs(std::vector<std::string> bundleIDs,
                                                              std::optional<std::string> callingProcessName,
                                                              ReplyHandler reply);
  void lookupWareportForBundleIDs(std::vector<std::string> bundleIDs, int64_t platform,
                                  std::optional<std::string> callingProcessName, ReplyHandler reply);

  // Bundle identifier -> [category, (parent,) identifier, counterparts...]
  // for the installed apps among the identifiers.
  static platform::Dictionary lookupGenreIDAndCounterpartIdentifiersInPlist(const std::vector<std::string>& bundleIDs);
  // The store lookup, synchronous: completion runs before it returns. A
  // failed pass is reported (the first failure) together with the entries
  // the other passes found.
  static void lookupWareportUsing(const std::vector<std::string>& bundleIDs, int64_t platform,
                                  const std::optional<std::string>& callingProcessName, const Completion& completion);

  const std::shared_ptr<ZHCache>& cachedData() const { return fCachedData; }
  const platform::dispatch::Queue& queue() const { return fQueue; }

 private:
  std::shared_ptr<ZHCache> fCachedData;
  platform::dispatch::Queue fQueue;
};
