#include "services/appgenred/ZHWareportSearch.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/core/Host.h"
#include "services/appgenred/AppgenredSettings.h"
#include "services/appgenred/Log.h"
#include "services/appgenred/WareportGenres.h"
#include "services/appgenred/ZHNetworkReachability.h"

using appgenred::lookupLog;

namespace {

std::string escape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

struct Body {
  std::string bytes;
  bool overflow = false;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  size_t n = size * count;
  if (body->bytes.size() + n > ZHWareportSearch::kMaxReplyBytes) {
    body->overflow = true;
    return 0;  // ends the transfer with a write error
  }
  body->bytes.append(data, n);
  return n;
}

// A header value must not carry line breaks or other control characters.
bool headerSafe(const std::string& value) {
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return false;
  return !value.empty();
}

std::once_flag gCurlOnce;

}  // namespace

ZHWareportSearch::ZHWareportSearch(std::optional<std::string> callingProcessBundleID)
    : fCallingProcessBundleID(std::move(callingProcessBundleID)) {}

std::string ZHWareportSearch::currentCountryCode() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string locale(value);
    locale = locale.substr(0, locale.find_first_of(".@"));
    size_t sep = locale.find_first_of("_-");
    if (sep == std::string::npos) break;
    std::string region = locale.substr(sep + 1);
    if (region.size() == 2 && std::isalpha(static_cast<unsigned char>(region[0])) &&
        std::isalpha(static_cast<unsigned char>(region[1]))) {
      for (auto& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return region;
    }
    break;
  }
  return "US";
}

std::optional<std::string> ZHWareportSearch::queryURL(const std::string& baseURL, const std::string& path,
                                                      const QueryItems& items, std::string* error) {
  std::string host = hostOfURL(baseURL);
  bool https = baseURL.rfind("https://", 0) == 0;
  bool http = baseURL.rfind("http://", 0) == 0;
  if (host.empty() || !(https || (http && platform::isLoopbackHost(host))) ||
      baseURL.find_first_of("?# \r\n") != std::string::npos) {
    if (error) *error = "the lookup service's URL must be https (plain http only to a loopback host)";
    return std::nullopt;
  }
  std::string url = baseURL;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += path;
  for (size_t i = 0; i < items.size(); ++i)
    url += (i ? "&" : "?") + escape(items[i].first) + "=" + escape(items[i].second);
  return url;
}

void ZHWareportSearch::lookupAppWithBundleIDs(const std::string& joined, uint32_t family, const Completion& completion) {
  performSondrelQueryWithURLComponents("/lookup", {{"bundleId", joined}, {"country", currentCountryCode()}}, family,
                                       completion);
}

void ZHWareportSearch::searchForAppsNamed(const std::string& term, uint32_t family, uint64_t limit,
                                          const Completion& completion) {
  performSondrelQueryWithURLComponents(
      "/search", {{"limit", std::to_string(limit)}, {"term", term}, {"country", currentCountryCode()}}, family,
      completion);
}

void ZHWareportSearch::performSondrelQueryWithURLComponents(const std::string& path, QueryItems items,
                                                            uint32_t family, const Completion& completion) {
  auto query = appgenred::queryForFamily(family);
  std::string platformKey;
  if (query) {
    items.emplace_back("entity", query->entity);
    platformKey = query->platformKey;
  }
  items.emplace_back("media", "software");
  std::string problem;
  auto url = queryURL(appgenred::lookupBaseURL(), path, items, &problem);
  if (!url) {
    lookupLog().error("STORELOOKUP LOOKUP FAILED: %{public}s", problem.c_str());
    handleSearchResultsWithTaskData(std::nullopt, platformKey,
                                    zh::ZHError{kTransferErrorDomain, CURLE_UNSUPPORTED_PROTOCOL, problem, {}},
                                    completion);
    return;
  }
  lookupLog().notice("START: %{private}s", url->c_str());

  std::call_once(gCurlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  Body body;
  curl_slist* headers = nullptr;
  if (fCallingProcessBundleID && headerSafe(*fCallingProcessBundleID))
    headers = curl_slist_append(headers, ("X-Source-Application: " + *fCallingProcessBundleID).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url->c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);

  lookupLog().notice("STORELOOKUP END: %{private}s", url->c_str());
  std::optional<std::string> data;
  std::optional<zh::ZHError> error;
  if (code == CURLE_OK && status == 200) {
    data = std::move(body.bytes);
  } else {
    lookupLog().error("STORELOOKUP LOOKUP FAILED: %{private}s", url->c_str());
    if (code != CURLE_OK) {
      std::string what = body.overflow ? "reply larger than the limit" : curl_easy_strerror(code);
      error = zh::ZHError{kTransferErrorDomain, static_cast<int64_t>(code), what, {}};
    } else {
      zh::ZHError e{zh::ZHErrorDomain, -2001, "HTTP status " + std::to_string(status), {}};
      if (!body.bytes.empty()) e.userInfo.set(zh::ZHErrorKeyHTTPResponseData, platform::Value::ofData(body.bytes));
      error = std::move(e);
    }
  }
  handleSearchResultsWithTaskData(data, platformKey, error, completion);
}

void ZHWareportSearch::handleSearchResultsWithTaskData(const std::optional<std::string>& data,
                                                       const std::string& platformKey,
                                                       const std::optional<zh::ZHError>& error,
                                                       const Completion& completion) {
  std::optional<AppsByPlatform> apps;
  std::optional<ErrorsByPlatform> errors;
  if (data) {
    zh::ZHError parseError;
    auto records = ZHWareportSearchResult::wareportSearchResultsWithResultData(*data, &parseError);
    if (records) apps = AppsByPlatform{{platformKey, std::move(*records)}};
    else errors = ErrorsByPlatform{{platformKey, parseError}};
  } else if (error) {
    errors = ErrorsByPlatform{{platformKey, *error}};
  }
  std::string appsText = "(null)", errorsText = "(null)";
  if (apps) {
    appsText.clear();
    for (const auto& [key, list] : *apps) appsText += key + ": " + std::to_string(list.size()) + " records";
  }
  if (errors) {
    errorsText.clear();
    for (const auto& [key, e] : *errors) errorsText += key + ": " + e.domain + " " + std::to_string(e.code);
  }
  lookupLog().notice("appsByPlatform: %@ errorByPlatform: %@", appsText.c_str(), errorsText.c_str());
  completion(apps, errors);
}
