#include "consentd/Daemon/RequestStore.h"

#include <system_error>

#include "consentd/Daemon/RequestStoreItem.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/clock/Clock.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/TrustedFile.h"
#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Once.h"
#include "platform/root/Root.h"

namespace consentd {
namespace {

constexpr const char* kClass = "RequestStore";
constexpr size_t kMaxFileBytes = 16u << 20;

const platform::log::Handle& log() { return KJLogConfig::sharedDaemonConfig(); }

double now() { return platform::clock::calendarSeconds(); }

}  // namespace

RequestStore& RequestStore::sharedStore() {
  static platform::dispatch::Once once;
  static RequestStore* store = nullptr;
  once.run([] { store = new RequestStore(userApplicationSupportDirectory()); });
  return *store;
}

std::filesystem::path RequestStore::userApplicationSupportDirectory() {
  return platform::rootPath("/var/mobile/Library/Application Support");
}

RequestStore::RequestStore(std::filesystem::path applicationSupportDirectory)
    : fApplicationSupportDirectory(std::move(applicationSupportDirectory)),
      fileAccessQueue(platform::dispatch::Queue::serial("com.orvane.Nodwell.RequestStore")) {
  fileAccessQueue.sync([this] { retrieveFile(); });
}

RequestStore::~RequestStore() { flush(); }

void RequestStore::flush() const {
  fileAccessQueue.sync([] {});
}

void RequestStore::storeRequestWithItemIdentifier(const std::string& itemIdentifier,
                                                  const std::string& requestIdentifier) {
  log().notice("%{public}s: Storing request. Item identifier: %{public}s, request identifier: %{public}s", kClass,
               itemIdentifier.c_str(), requestIdentifier.c_str());
  fileAccessQueue.sync([&] {
    itemIdentifierStore[itemIdentifier] = requestIdentifier;
    requestIdentifierStore[requestIdentifier] = now();
  });
  fileAccessQueue.async([this] { storeFile(); });
}

void RequestStore::removeRequestWithIdentifier(const std::string& requestIdentifier) {
  log().notice("%{public}s: Removing request. Request identifier: %{public}s", kClass, requestIdentifier.c_str());
  fileAccessQueue.sync([&] { requestIdentifierStore.erase(requestIdentifier); });
  fileAccessQueue.async([this] { storeFile(); });
}

bool RequestStore::containsRequestWithIdentifier(const std::string& requestIdentifier) const {
  bool contained = false;
  fileAccessQueue.sync([&] {
    auto found = requestIdentifierStore.find(requestIdentifier);
    contained = found != requestIdentifierStore.end() && !isDateExpired(found->second);
  });
  return contained;
}

std::optional<std::string> RequestStore::requestIdentifierWithItemIdentifier(const std::string& itemIdentifier) const {
  std::optional<std::string> request;
  fileAccessQueue.sync([&] {
    auto item = itemIdentifierStore.find(itemIdentifier);
    if (item == itemIdentifierStore.end()) return;
    auto date = requestIdentifierStore.find(item->second);
    if (date == requestIdentifierStore.end() || isDateExpired(date->second)) return;
    request = item->second;
  });
  return request;
}

void RequestStore::clearRequests() {
  log().notice("%{public}s: Clearing requests", kClass);
  fileAccessQueue.sync([&] {
    itemIdentifierStore.clear();
    requestIdentifierStore.clear();
  });
  fileAccessQueue.async([this] { deleteFile(); });
}

bool RequestStore::isDateExpired(const std::optional<double>& date) {
  return !date || now() - *date >= kExpirySeconds;
}

bool RequestStore::isDateInFuture(double date) { return now() - date < 0; }

std::filesystem::path RequestStore::filePath() const {
  return fApplicationSupportDirectory / "Nodwell" / "RequestStore.plist";
}

std::optional<std::filesystem::path> RequestStore::preparedFilePath() const {
  std::filesystem::path folder = fApplicationSupportDirectory / "Nodwell";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    log().notice("%{public}s: Directory path doesn't exist", kClass);
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
      log().error("%{public}s: Failed to create directory path. Error: %{public}s", kClass,
                  ec ? ec.message().c_str() : "not a directory");
      return std::nullopt;
    }
  }
  return folder / "RequestStore.plist";
}

void RequestStore::storeFile() const {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  std::optional<std::filesystem::path> path = preparedFilePath();
  if (!path) {
    log().error("%{public}s: Failed to get file path", kClass);
    return;
  }
  platform::Array items;
  for (const auto& [item, request] : itemIdentifierStore) {
    auto date = requestIdentifierStore.find(request);
    RequestStoreItem entry(item, request,
                           date == requestIdentifierStore.end() ? std::nullopt : std::optional<double>(date->second));
    items.push_back(entry.compile());
  }
  platform::EncodeResult json = platform::encodeJson(platform::Value(std::move(items)));
  if (!json) {
    log().error("%{public}s: Error serializing items. Error: %{public}s", kClass, json.error.c_str());
    return;
  }
  std::string error = platform::writeFileAtomically(*path, json.bytes);
  if (!error.empty()) {
    log().error("%{public}s: Error storing file. Error: %{public}s", kClass, error.c_str());
    return;
  }
  log().notice("%{public}s: Stored file succesfully", kClass);
}

void RequestStore::retrieveFile() {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  std::optional<std::filesystem::path> path = preparedFilePath();
  if (!path) {
    log().error("%{public}s: Failed to get file path", kClass);
    return;
  }
  platform::FileRead read = platform::readFile(*path, kMaxFileBytes);
  if (!read.ok()) {
    log().error("%{public}s: Error retrieving file. Error: %{public}s", kClass, read.error.c_str());
    return;
  }
  log().notice("%{public}s: Retrieved file succesfully", kClass);
  platform::DecodeResult decoded = platform::decodeJson(read.bytes);
  if (!decoded || !decoded.value.isArray()) {
    log().error("%{public}s: Error decoding file", kClass);
    return;
  }
  std::unordered_map<std::string, std::string> items;
  std::unordered_map<std::string, double> requests;
  for (const auto& element : decoded.value.arrayValue()) {
    if (!element.isDictionary()) continue;
    std::optional<RequestStoreItem> entry = RequestStoreItem::initWithDictionary(element);
    if (!entry || isDateExpired(entry->date())) continue;
    double date = *entry->date();
    if (isDateInFuture(date)) date = now();
    items[entry->itemIdentifier()] = entry->requestIdentifier();
    requests[entry->requestIdentifier()] = date;
  }
  itemIdentifierStore = std::move(items);
  requestIdentifierStore = std::move(requests);
}

void RequestStore::deleteFile() const {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  std::optional<std::filesystem::path> path = preparedFilePath();
  if (!path) {
    log().error("%{public}s: Failed to get file path", kClass);
    return;
  }
  std::error_code ec;
  if (!std::filesystem::remove(*path, ec)) {
    log().error("%{public}s: Error deleting file. Error: %{public}s", kClass,
                ec ? ec.message().c_str() : "No such file or directory");
    return;
  }
  log().notice("%{public}s: Deleted file succesfully", kClass);
}

}  // namespace consentd
