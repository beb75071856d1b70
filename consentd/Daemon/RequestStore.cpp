#include "consentd/Daemon/RequestStore.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "consentd/Daemon/RequestStoreItem.h"
#include "consentd/Nodwell/KJDescription.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/clock/Clock.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/SafeDirectory.h"
#include "platform/core/TrustedFile.h"
#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Once.h"
#include "platform/root/Root.h"

namespace consentd {
namespace {

constexpr const char* kClass = "RequestStore";
constexpr size_t kMaxFileBytes = 16u << 20;
constexpr const char* kFileName = "RequestStore.plist";
// What an atomic write of the file names its temporary file.
constexpr std::string_view kTemporaryPrefix = "RequestStore.plist.tmp";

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
  return platform::rootPath("/var/user/Library");
}

RequestStore::RequestStore(std::filesystem::path applicationSupportDirectory)
    : fileAccessQueue(platform::dispatch::Queue::serial("com.orvane.Nodwell.RequestStore")),
      fApplicationSupportDirectory(std::move(applicationSupportDirectory)) {
  fileAccessQueue.sync([this] {
    removeStaleTemporaryFiles();
    retrieveFile();
  });
}

RequestStore::~RequestStore() { flush(); }

bool RequestStore::flush() const {
  bool current = false;
  fileAccessQueue.sync([&] { current = fFileCurrent; });
  return current;
}

void RequestStore::reloadForTesting() {
  fileAccessQueue.sync([this] {
    fApplicationSupportDirectory = userApplicationSupportDirectory();
    itemIdentifierStore.clear();
    requestIdentifierStore.clear();
    fFileCurrent = true;
    removeStaleTemporaryFiles();
    retrieveFile();
  });
}

void RequestStore::storeRequestWithItemIdentifier(const std::string& itemIdentifier,
                                                  const std::string& requestIdentifier) {
  // The write is queued in the same turn as the map change, so a barrier
  // after this returns (or a stop once it logged) always covers it.
  fileAccessQueue.sync([&] {
    itemIdentifierStore[itemIdentifier] = requestIdentifier;
    requestIdentifierStore[requestIdentifier] = now();
    fileAccessQueue.async([this] { storeFile(); });
    log().notice("%{public}s: Storing request. Item identifier: %{public}s, request identifier: %{public}s", kClass,
                 kjLogText(itemIdentifier).c_str(), kjLogText(requestIdentifier).c_str());
  });
}

void RequestStore::removeRequestWithIdentifier(const std::string& requestIdentifier) {
  fileAccessQueue.sync([&] {
    requestIdentifierStore.erase(requestIdentifier);
    fileAccessQueue.async([this] { storeFile(); });
    log().notice("%{public}s: Removing request. Request identifier: %{public}s", kClass,
                 kjLogText(requestIdentifier).c_str());
  });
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
  fileAccessQueue.sync([&] {
    itemIdentifierStore.clear();
    requestIdentifierStore.clear();
    fileAccessQueue.async([this] { deleteFile(); });
    log().notice("%{public}s: Clearing requests", kClass);
  });
}

bool RequestStore::isDateExpired(const std::optional<double>& date) {
  return !date || now() - *date >= kExpirySeconds;
}

bool RequestStore::isDateInFuture(double date) { return now() - date < 0; }

std::filesystem::path RequestStore::filePath() const {
  std::filesystem::path path;
  if (fileAccessQueue.isCurrent())
    path = fApplicationSupportDirectory / "Nodwell" / kFileName;
  else
    fileAccessQueue.sync([&] { path = fApplicationSupportDirectory / "Nodwell" / kFileName; });
  return path;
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
  return folder / kFileName;
}

// A writer killed between creating its temporary file and renaming it over
// the store leaves the temporary behind; only this store writes them, and
// it has written none yet.
void RequestStore::removeStaleTemporaryFiles() const {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  platform::SafeDirectory folder = platform::SafeDirectory::open(fApplicationSupportDirectory / "Nodwell");
  if (!folder.ok()) return;
  for (const std::string& name : folder.list().names) {
    if (!std::string_view(name).starts_with(kTemporaryPrefix)) continue;
    platform::FileStatus removed = folder.remove(name);
    if (removed.ok())
      log().notice("%{public}s: Removed stale temporary file %{public}s", kClass, name.c_str());
    else if (removed.error != ENOENT)
      log().error("%{public}s: Failed to remove stale temporary file %{public}s. Error: %{public}s", kClass,
                  name.c_str(), removed.text.c_str());
  }
}

void RequestStore::storeFile() {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  fFileCurrent = false;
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
  fFileCurrent = true;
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

void RequestStore::deleteFile() {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  fFileCurrent = false;
  std::optional<std::filesystem::path> path = preparedFilePath();
  if (!path) {
    log().error("%{public}s: Failed to get file path", kClass);
    return;
  }
  platform::SafeDirectory folder = platform::SafeDirectory::open(path->parent_path());
  platform::FileStatus removed = folder.ok() ? folder.remove(kFileName) : folder.status();
  // The removal must reach the disk like a write; a missing file is as
  // good as a removed one.
  const bool synced = folder.ok() && (::fsync(folder.fd()) == 0 || errno == EINVAL);
  fFileCurrent = (removed.ok() || removed.error == ENOENT) && synced;
  if (!removed.ok()) {
    log().error("%{public}s: Error deleting file. Error: %{public}s", kClass, removed.text.c_str());
    return;
  }
  log().notice("%{public}s: Deleted file succesfully", kClass);
}

}  // namespace consentd
