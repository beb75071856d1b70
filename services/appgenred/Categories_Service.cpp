#include "services/appgenred/Categories_Service.h"

#include <algorithm>

#include "platform/apprecords/ApplicationProxy.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/system/Transaction.h"
#include "services/appgenred/CategoriesServiceInterface.h"
#include "services/appgenred/Log.h"
#include "services/appgenred/WareportGenres.h"
#include "services/appgenred/ZHNetworkReachability.h"
#include "services/appgenred/ZHWareportSearch.h"

using appgenred::serviceLog;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

std::string joined(const std::vector<std::string>& ids) {
  std::string out;
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + ids[i];
  return out;
}

Value stringArray(const std::vector<std::string>& ids) {
  Array array;
  for (const auto& id : ids) array.push_back(Value(id));
  return Value(std::move(array));
}

const char* nameOrNull(const std::optional<std::string>& name) { return name ? name->c_str() : "(null)"; }

// The store genre of an installed app: its store metadata's "genreId".
uint64_t genreOfRecord(const platform::apps::ApplicationProxy& record) {
  auto metadata = platform::readPropertyList(std::filesystem::path(record.bundleURL()) / "SondrelMetadata.plist");
  if (!metadata.ok()) return 0;
  const Value* genre = metadata.value.find("genreId");
  if (!genre || !(genre->isInt() || genre->isUInt())) return 0;
  return genre->uint64Value();
}

}  // namespace

Categories_Service::Categories_Service(std::shared_ptr<ZHCache> cachedData)
    : fCachedData(std::move(cachedData)), fQueue(platform::dispatch::Queue::serial("com.orvane.appgenred")) {
  serviceLog().notice("%s", "Categories_Service::initWithCachedData:");
}

Categories_Service::~Categories_Service() { serviceLog().notice("%s", "Categories_Service::dealloc"); }

void Categories_Service::genreIDsAndCounterpartIdentifiersForInstalledBundleIDs(
    std::vector<std::string> bundleIDs, std::optional<std::string> callingProcessName, ReplyHandler reply) {
  serviceLog().notice("<%@>::%s = %{private}@", nameOrNull(callingProcessName),
                      "genreIDsAndCounterpartIdentifiersForInstalledBundleIDs:replyHandler:",
                      platform::describe(stringArray(bundleIDs)).c_str());
  fQueue.async([ids = std::move(bundleIDs), name = std::move(callingProcessName), reply = std::move(reply)] {
    platform::system::Transaction transaction("com.orvane.categoriesservice.lookupdevice");
    serviceLog().notice("transaction = %d", transaction.isOpen() ? 1 : 0);
    Dictionary result = lookupGenreIDAndCounterpartIdentifiersInPlist(ids);
    serviceLog().notice("<%@>::replyHandler %s = %@", nameOrNull(name), "genreIDsAndCounterpartIdentifiersForInstalledBundleIDs",
                        platform::describe(Value(result)).c_str());
    reply(result, std::nullopt);
  });
}

void Categories_Service::lookupWareportForBundleIDs(std::vector<std::string> bundleIDs, int64_t platform,
                                                    std::optional<std::string> callingProcessName, ReplyHandler reply) {
  serviceLog().notice("<%@>::%s = %{private}@", nameOrNull(callingProcessName),
                      "lookupWareportForBundleIDs:platform:replyHandler:",
                      platform::describe(stringArray(bundleIDs)).c_str());
  fQueue.async([ids = std::move(bundleIDs), platform, name = std::move(callingProcessName),
                reply = std::move(reply)] {
    platform::system::Transaction transaction("com.orvane.categoriesservice.lookupwareport");
    serviceLog().notice("transaction = %d", transaction.isOpen() ? 1 : 0);
    lookupWareportUsing(ids, platform, name,
                        [&](const std::optional<zh::ZHError>& error, const std::optional<Dictionary>& result) {
                          serviceLog().notice("<%@>::replyHandler %s = %@", nameOrNull(name),
                                              "lookupWareportForBundleIDs",
                                              result ? platform::describe(Value(*result)).c_str() : "(null)");
                          reply(result, error);
                        });
  });
}

Dictionary Categories_Service::lookupGenreIDAndCounterpartIdentifiersInPlist(const std::vector<std::string>& ids) {
  Dictionary result;
  const auto& phoneMap = appgenred::WareportIDToDHIDCategoriesMap();
  for (const auto& id : ids) {
    auto record = platform::apps::ApplicationProxy::applicationProxyForIdentifier(id);
    if (!record) continue;
    std::string genre = std::to_string(genreOfRecord(*record));
    auto mapped = phoneMap.find(genre);
    std::string category = mapped == phoneMap.end() ? zh::ZHCategoryIdentifierOther : mapped->second;
    std::vector<std::string> counterparts;
    if (auto info = record->infoDictionary()) {
      if (const Value* list = info->find("ZBCounterpartIdentifiers"); list && list->isArray())
        for (const auto& v : list->arrayValue())
          if (v.isString()) counterparts.push_back(v.stringValue());
    }
    auto parent = zh::ZHCategory::parentAppBundleIdentifierForAppRecord(*record);
    appgenred::defaultLog().notice("Info plist genreID: %{private}@ = %@ counterpartIdentifiers: %{private}@",
                                   id.c_str(), genre.c_str(), platform::describe(stringArray(counterparts)).c_str());
    Array entry{Value(category)};
    if (parent) entry.push_back(Value(*parent));
    entry.push_back(Value(id));
    for (const auto& c : counterparts) entry.push_back(Value(c));
    appgenred::defaultLog().notice("Info plist DHID: %{private}@ = %{private}@", id.c_str(),
                                   platform::describe(Value(entry)).c_str());
    result.set(id, Value(std::move(entry)));
  }
  return result;
}

void Categories_Service::lookupWareportUsing(const std::vector<std::string>& ids, int64_t platform,
                                             const std::optional<std::string>& callingProcessName,
                                             const Completion& completion) {
  if (!ZHNetworkReachability::networkReachable()) {
    appgenred::defaultLog().error("_lookupWareportUsing: NETWORK UNREACHABLE : %@",
                                  platform::describe(stringArray(ids)).c_str());
    zh::ZHError error{zh::ZHErrorDomain, -3001, "The network is not reachable", {}};
    error.userInfo.set("FailedLookupBundleIDs", stringArray(ids));
    completion(error, std::nullopt);
    return;
  }
  Dictionary results;
  std::vector<std::string> missing;  // in request order, without repeats
  for (const auto& id : ids)
    if (std::find(missing.begin(), missing.end(), id) == missing.end()) missing.push_back(id);
  std::optional<zh::ZHError> firstError;
  ZHWareportSearch search(callingProcessName);

  const auto& phoneMap = appgenred::WareportIDToDHIDCategoriesMap();
  const auto& desktopMap = appgenred::dunboxWareportIDToDHIDCategoriesMap();
  // Adds a pass's categories; returns the bundle identifiers it found.
  auto aggregate = [&](const std::string& requested, const std::optional<ZHWareportSearch::AppsByPlatform>& apps,
                       const std::optional<ZHWareportSearch::ErrorsByPlatform>& errors) {
    std::string appsText = "(null)";
    if (apps && !apps->empty()) {
      appsText.clear();
      for (const auto& r : apps->begin()->second) appsText.append("[").append(r.description()).append("]");
    }
    appgenred::defaultLog().notice("_lookupWareportUsing:%{private}@ == %@", requested.c_str(), appsText.c_str());
    if (apps && !apps->empty()) {
      for (const auto& record : apps->begin()->second) {
        if (record.genreIDs().empty()) continue;
        const std::string& genre = record.genreIDs().front();
        std::optional<std::string> category;
        if (auto it = phoneMap.find(genre); it != phoneMap.end()) category = it->second;
        else if (auto d = desktopMap.find(genre); d != desktopMap.end()) category = d->second;
        appgenred::defaultLog().notice("_lookupWareportUsing: %{private}@ genreID: %@ category: %@",
                                       record.bundleID().c_str(), genre.c_str(),
                                       category ? category->c_str() : "(null)");
        if (category) results.set(record.bundleID(), Value(Array{Value(*category), Value(record.bundleID())}));
      }
    }
    // A failure of any pass is reported, whatever platform key it is filed under.
    if (errors && !errors->empty() && !firstError) {
      auto lumaro = errors->find(appgenred::kStorePlatformLumaro);
      firstError = lumaro != errors->end() ? lumaro->second : errors->begin()->second;
    }
  };
  auto removeFound = [&](const std::optional<ZHWareportSearch::AppsByPlatform>& apps) {
    if (!apps || apps->empty()) return;
    for (const auto& record : apps->begin()->second)
      missing.erase(std::remove(missing.begin(), missing.end(), record.bundleID()), missing.end());
  };
  auto finish = [&] {
    appgenred::defaultLog().notice("Done _lookupWareportUsing: error = %@",
                                   firstError ? (firstError->domain + " " + std::to_string(firstError->code)).c_str()
                                              : "(null)");
    completion(firstError, results);
  };

  const std::string first = joined(ids);
  search.lookupAppWithBundleIDs(first, appgenred::deviceFamilyForPlatform(platform),
                                [&](const auto& apps, const auto& errors) {
                                  removeFound(apps);
                                  aggregate(first, apps, errors);
                                });
  if (missing.empty()) return finish();
  const std::string rest = joined(missing);
  search.lookupAppWithBundleIDs(rest, appgenred::kFamilyDesktop, [&](const auto& apps, const auto& errors) {
    removeFound(apps);
    aggregate(rest, apps, errors);
  });
  if (missing.empty()) return finish();
  search.lookupAppWithBundleIDs(rest, appgenred::kFamilyTelevision,
                                [&](const auto& apps, const auto& errors) { aggregate(rest, apps, errors); });
  finish();
}
