#include "consentd/Alertry/YUNotificationCenter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "consentd/Mercuvo/UIAgentClient.h"
#include "consentd/Mercuvo/UIAgentProtocol.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/clock/Clock.h"
#include "platform/core/PropertyList.h"
#include "platform/core/SafeDirectory.h"
#include "platform/core/ValueCodec.h"
#include "platform/log/Log.h"
#include "platform/root/Root.h"

namespace consentd {
namespace {

constexpr const char* kDomain = "com.orvane.Alertry";

const platform::log::Handle& log() { return platform::log::handle("com.orvane.Alertry", "Default"); }

bool isPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

constexpr const char* kFolderName = "Alertry";
constexpr size_t kMaxStoreBytes = 16u << 20;

std::filesystem::path libraryDirectory() { return platform::rootPath("/var/user/Library"); }
std::filesystem::path storeDirectory() { return libraryDirectory() / kFolderName; }

// The center's folder, made (mode 0700, whatever the umask) when `create`
// and missing. The library folder above it is the user's and may be
// shared with the user's group, so the center's own folder is opened by
// name relative to it: a link, another user's folder or one that others
// may write at its place is refused, never followed or re-moded.
platform::SafeDirectory openStoreDirectory(bool create) {
  std::error_code ec;
  if (create && !std::filesystem::is_directory(libraryDirectory(), ec))
    std::filesystem::create_directories(libraryDirectory(), ec);
  platform::SafeDirectory parent = platform::SafeDirectory::open(
      libraryDirectory(), {.owner = std::nullopt, .anyOwner = false, .writableByOthers = true});
  if (!parent.ok()) return parent;
  return create ? parent.makeSubdirectory(kFolderName, 0700) : parent.openSubdirectory(kFolderName);
}

bool isExpired(const YUNotification& n, double now) {
  return n.request.content.expirationDate && *n.request.content.expirationDate <= now;
}

}  // namespace

std::shared_ptr<YUNotificationCenter> YUNotificationCenter::forSourceIdentifier(const std::string& sourceIdentifier) {
  if (!isPlainName(sourceIdentifier)) return nullptr;
  return std::shared_ptr<YUNotificationCenter>(new YUNotificationCenter(sourceIdentifier));
}

YUNotificationCenter::YUNotificationCenter(std::string sourceIdentifier)
    : fSourceIdentifier(std::move(sourceIdentifier)),
      fQueue(platform::dispatch::Queue::serial("com.orvane.Alertry." + fSourceIdentifier)) {
  std::lock_guard lock(fMutex);
  loadLocked();
}

std::filesystem::path YUNotificationCenter::storeFilePath() const {
  return storeDirectory() / (fSourceIdentifier + ".json");
}

void YUNotificationCenter::loadLocked() {
  platform::SafeDirectory folder = openStoreDirectory(false);
  if (!folder.ok()) {
    if (folder.status().error != ENOENT)
      log().error("YUNotificationCenter: Ignoring unreadable delivered notifications: %{public}s",
                  folder.status().text.c_str());
    return;
  }
  platform::FileRead file = folder.read(fSourceIdentifier + ".json", kMaxStoreBytes);
  if (file.status == platform::ReadStatus::Missing) return;
  platform::DecodeResult decoded;
  if (file.ok()) decoded = platform::decodePropertyList(file.bytes);
  if (!file.ok() || !decoded.ok() || !decoded.value.isArray()) {
    log().error("YUNotificationCenter: Ignoring unreadable delivered notifications: %{public}s",
                (file.ok() ? decoded.error : file.error).c_str());
    return;
  }
  for (const auto& entry : decoded.value.arrayValue()) {
    const platform::Value* identifier = entry.find("identifier");
    if (!identifier || !identifier->isString() || identifier->stringValue().empty()) continue;
    YUNotification n;
    n.request.identifier = identifier->stringValue();
    n.request.content = YUNotificationContent::fromValue(entry["content"]);
    const platform::Value* destinations = entry.find("destinations");
    if (destinations && destinations->isNumber()) n.request.destinations = destinations->uint64Value();
    const platform::Value* delivered = entry.find("deliveredDate");
    if (delivered && delivered->isDate()) n.deliveredDate = delivered->dateValue().value_or(0);
    fDelivered.push_back(std::move(n));
  }
}

void YUNotificationCenter::saveLocked() {
  platform::Array entries;
  for (const auto& n : fDelivered) {
    entries.push_back(platform::Value(platform::Dictionary{
        {"identifier", n.request.identifier},
        {"content", n.request.content.toValue()},
        {"destinations", n.request.destinations},
        {"deliveredDate", platform::Value::ofDate(n.deliveredDate)}}));
  }
  platform::EncodeResult encoded = platform::encodeJson(platform::Value(std::move(entries)), {.pretty = true});
  platform::SafeDirectory folder = openStoreDirectory(true);
  platform::FileStatus stored = !encoded ? platform::FileStatus::failure(EINVAL, encoded.error)
                                : !folder.ok() ? folder.status()
                                               : folder.replace(fSourceIdentifier + ".json", encoded.bytes, 0600);
  if (!stored.ok())
    log().error("YUNotificationCenter: Could not keep delivered notifications: %{public}s", stored.text.c_str());
}

bool YUNotificationCenter::pruneLocked() {
  double now = platform::clock::calendarSeconds();
  auto end = std::remove_if(fDelivered.begin(), fDelivered.end(), [&](const auto& n) { return isExpired(n, now); });
  if (end == fDelivered.end()) return false;
  fDelivered.erase(end, fDelivered.end());
  saveLocked();
  return true;
}

void YUNotificationCenter::setDelegate(YUNotificationCenterDelegate* delegate) {
  std::lock_guard lock(fMutex);
  fDelegate = delegate;
}

void YUNotificationCenter::setWantsNotificationResponsesDelivered() {
  std::lock_guard lock(fMutex);
  fWantsResponses = true;
  pruneLocked();
  for (const auto& n : fDelivered) postToAgentLocked(n.request);
}

void YUNotificationCenter::postToAgentLocked(const YUNotificationRequest& request) {
  uint64_t generation = fNextGeneration++;
  fGeneration[request.identifier] = generation;
  std::weak_ptr<YUNotificationCenter> weak = weak_from_this();
  std::string identifier = request.identifier;
  UIAgentClient::shared().request(
      kUIAgentKindNotificationPost,
      platform::Dictionary{{"sourceIdentifier", fSourceIdentifier},
                           {"identifier", request.identifier},
                           {"content", request.content.toValue()},
                           {"destinations", request.destinations}},
      [weak, identifier, generation](std::optional<platform::Dictionary> result, std::optional<KJError>) {
        auto self = weak.lock();
        if (!self || !result) return;  // no agent: the notification stays delivered
        const platform::Value* action = result->find("action");
        if (!action || !action->isString()) return;
        std::string name = action->stringValue();
        self->fQueue.async([self, identifier, generation, name] { self->handleAgentAnswer(identifier, generation, name); });
      });
}

void YUNotificationCenter::handleAgentAnswer(const std::string& identifier, uint64_t generation,
                                             const std::string& action) {
  std::unique_lock lock(fMutex);
  auto latest = fGeneration.find(identifier);
  if (latest == fGeneration.end() || latest->second != generation) return;  // a replaced showing
  pruneLocked();
  auto it = std::find_if(fDelivered.begin(), fDelivered.end(),
                         [&](const auto& n) { return n.request.identifier == identifier; });
  if (it == fDelivered.end()) return;
  if (action == "clear") {
    fDelivered.erase(it);
    fGeneration.erase(identifier);
    saveLocked();
    return;
  }
  if (action != "tap" || !fWantsResponses || !fDelegate) return;
  YUNotificationResponse response{*it, kYUTapActionIdentifier};
  if (!it->request.content.shouldPreventNotificationDismissalAfterDefaultAction) {
    fDelivered.erase(it);
    fGeneration.erase(identifier);
    saveLocked();
  }
  YUNotificationCenterDelegate* delegate = fDelegate;
  lock.unlock();
  delegate->userNotificationCenter(*this, response, [] {});
}

void YUNotificationCenter::addNotificationRequest(const YUNotificationRequest& request, Completion completion) {
  std::optional<KJError> error;
  if (request.identifier.empty()) {
    error = KJError(1, "Notification error", "A notification needs an identifier", std::nullopt, kDomain);
  } else {
    std::lock_guard lock(fMutex);
    pruneLocked();
    auto it = std::find_if(fDelivered.begin(), fDelivered.end(),
                           [&](const auto& n) { return n.request.identifier == request.identifier; });
    if (it != fDelivered.end()) fDelivered.erase(it);
    fDelivered.push_back(YUNotification{request, platform::clock::calendarSeconds()});
    saveLocked();
    postToAgentLocked(request);
  }
  if (completion) fQueue.async([completion, error] { completion(error); });
}

void YUNotificationCenter::replaceContentForRequestWithIdentifier(const std::string& identifier,
                                                                  const YUNotificationContent& content,
                                                                  Completion completion) {
  std::optional<KJError> error;
  {
    std::lock_guard lock(fMutex);
    pruneLocked();
    auto it = std::find_if(fDelivered.begin(), fDelivered.end(),
                           [&](const auto& n) { return n.request.identifier == identifier; });
    if (it == fDelivered.end()) {
      error = KJError(2, "Notification error", "No delivered notification has this identifier", std::nullopt, kDomain);
    } else {
      it->request.content = content;
      saveLocked();
      postToAgentLocked(it->request);
    }
  }
  if (completion) fQueue.async([completion, error] { completion(error); });
}

std::vector<YUNotification> YUNotificationCenter::deliveredNotifications() {
  std::vector<std::string> expired;
  std::vector<YUNotification> delivered;
  {
    std::lock_guard lock(fMutex);
    double now = platform::clock::calendarSeconds();
    for (const auto& n : fDelivered)
      if (isExpired(n, now)) expired.push_back(n.request.identifier);
    if (!expired.empty()) {
      pruneLocked();
      for (const auto& identifier : expired) fGeneration.erase(identifier);
    }
    delivered = fDelivered;
  }
  if (!expired.empty()) removeFromAgent(expired);
  return delivered;
}

void YUNotificationCenter::removeDeliveredNotificationsWithIdentifiers(const std::vector<std::string>& identifiers) {
  {
    std::lock_guard lock(fMutex);
    auto end = std::remove_if(fDelivered.begin(), fDelivered.end(), [&](const auto& n) {
      return std::find(identifiers.begin(), identifiers.end(), n.request.identifier) != identifiers.end();
    });
    if (end == fDelivered.end()) return;
    fDelivered.erase(end, fDelivered.end());
    for (const auto& identifier : identifiers) fGeneration.erase(identifier);
    saveLocked();
  }
  removeFromAgent(identifiers);
}

void YUNotificationCenter::removeFromAgent(const std::vector<std::string>& identifiers) {
  platform::Array list;
  for (const auto& identifier : identifiers) list.push_back(identifier);
  UIAgentClient::shared().request(
      kUIAgentKindNotificationRemove,
      platform::Dictionary{{"sourceIdentifier", fSourceIdentifier}, {"identifiers", platform::Value(std::move(list))}},
      [](auto, auto) {});
}

}  // namespace consentd
