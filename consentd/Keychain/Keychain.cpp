#include "consentd/Keychain/Keychain.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "consentd/Nodwell/KJLogConfig.h"
#include "consentd/Unlockr/UKContext.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/PropertyList.h"
#include "platform/core/TrustedFile.h"
#include "platform/root/Root.h"

namespace consentd {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

std::mutex gMutex;

const platform::log::Handle& log() { return KJLogConfig::sharedConfig(); }

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> unhex(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  std::string out;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi << 4 | lo);
  }
  return out;
}

// Makes the folder (0700) when missing; false when it cannot be used.
bool ensureDirectory() {
  std::error_code ec;
  std::filesystem::create_directories(Keychain::directory(), ec);
  if (::chmod(Keychain::directory().c_str(), 0700) != 0) {
    log().error("Keychain: Cannot protect the keychain folder");
    return false;
  }
  return true;
}

// The device key, made on first use. Nullopt when it cannot be read or
// others may read it.
std::optional<std::string> deviceKey() {
  const auto path = Keychain::deviceKeyPath();
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (!ensureDirectory()) return std::nullopt;
    std::string key(kKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyBytes) != 1) return std::nullopt;
    // A writer that lost a race reads the winner's key below.
    int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (created >= 0) {
      bool ok = ::write(created, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(created) == 0;
      ::close(created);
      if (!ok) {
        ::unlink(path.c_str());
        return std::nullopt;
      }
    }
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string key(kKeyBytes, '\0');
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) == 0 &&
            (st.st_uid == 0 || st.st_uid == ::geteuid()) &&
            ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(kKeyBytes);
  ::close(fd);
  if (!ok) {
    log().error("Keychain: Refusing the device key: it is unreadable or open to others");
    return std::nullopt;
  }
  return key;
}

std::string associatedData(const std::string& service, const std::string& account) {
  return "genp\n" + service + "\n" + account;
}

std::optional<std::string> seal(const std::string& key, const std::string& aad, std::string_view plain,
                                std::string* nonce, std::string* tag) {
  nonce->assign(kNonceBytes, '\0');
  tag->assign(kTagBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce->data()), kNonceBytes) != 1) return std::nullopt;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(plain.size() + kTagBytes, '\0');
  int len = 0, total = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                               reinterpret_cast<const unsigned char*>(nonce->data())) == 1 &&
            EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                              reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) == 1;
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
  total += len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag->data()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  out.resize(total);
  return out;
}

std::optional<std::string> open(const std::string& key, const std::string& aad, const std::string& cipher,
                                const std::string& nonce, const std::string& tag) {
  if (nonce.size() != kNonceBytes || tag.size() != kTagBytes) return std::nullopt;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(cipher.size() + kTagBytes, '\0');
  int len = 0, total = 0;
  std::string tagCopy = tag;
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                               reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                              reinterpret_cast<const unsigned char*>(cipher.data()),
                              static_cast<int>(cipher.size())) == 1;
  total = len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tagCopy.data()) == 1 &&
       EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
  total += len;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  out.resize(total);
  return out;
}

// The stored items (an array), or nullopt when the file cannot be read.
// The stored form of KeychainAccessibility::kUnlockedDeviceBound, the only
// class items have ever had.
constexpr const char* kAccessibleUnlockedDeviceBound = "unlockedDeviceBound";

std::optional<platform::Array> readItems() {
  platform::PropertyListRead read = platform::readPropertyList(Keychain::itemsFilePath());
  if (read.status == platform::ReadStatus::Missing) return platform::Array{};
  if (!read.ok() || !read.value.isArray()) {
    log().error("Keychain: Cannot read the keychain: %{public}s", read.error.c_str());
    return std::nullopt;
  }
  // Files of earlier versions name the same class another way: read as
  // today's value, and so written back with the next change.
  platform::Array items = read.value.arrayValue();
  for (platform::Value& item : items) {
    const platform::Value* accessible = item.isDictionary() ? item.find("accessible") : nullptr;
    if (!accessible || (accessible->isString() && accessible->stringValue() == kAccessibleUnlockedDeviceBound))
      continue;
    platform::Dictionary updated = item.dictionaryValue();
    updated.set("accessible", kAccessibleUnlockedDeviceBound);
    item = platform::Value(std::move(updated));
  }
  return items;
}

bool writeItems(const platform::Array& items) {
  if (!ensureDirectory()) return false;
  platform::AtomicWriteOptions options;
  options.mode = 0600;
  std::string error = platform::writePropertyList(Keychain::itemsFilePath(), platform::Value(items), options);
  if (!error.empty()) log().error("Keychain: Cannot write the keychain: %{public}s", error.c_str());
  return error.empty();
}

std::string text(const platform::Value& item, const char* key) {
  const platform::Value* value = item.find(key);
  return value && value->isString() ? value->stringValue() : std::string();
}

bool matches(const platform::Value& item, const KeychainQuery& query) {
  if (!item.isDictionary()) return false;
  if (query.service && text(item, "service") != *query.service) return false;
  if (query.account && text(item, "account") != *query.account) return false;
  return true;
}

}  // namespace

std::filesystem::path Keychain::directory() { return platform::rootPath("/var/db/keychain"); }
std::filesystem::path Keychain::itemsFilePath() { return directory() / "Keychain.json"; }
std::filesystem::path Keychain::deviceKeyPath() { return directory() / "DeviceKey"; }

KeychainStatus Keychain::add(const KeychainQuery& item, std::string_view data) {
  std::lock_guard lock(gMutex);
  std::optional<std::string> key = deviceKey();
  if (!key) return kKeychainIO;
  std::optional<platform::Array> items = readItems();
  if (!items) return kKeychainIO;
  KeychainQuery exact{item.service.value_or(""), item.account.value_or(""), std::nullopt};
  for (const auto& existing : *items)
    if (matches(existing, exact)) return kKeychainDuplicateItem;
  std::string nonce, tag;
  std::optional<std::string> cipher =
      seal(*key, associatedData(*exact.service, *exact.account), data, &nonce, &tag);
  if (!cipher) return kKeychainIO;
  uint32_t flags = item.accessControl ? item.accessControl->flags : 0;
  items->push_back(platform::Value(platform::Dictionary{{"service", *exact.service},
                                                        {"account", *exact.account},
                                                        {"accessible", kAccessibleUnlockedDeviceBound},
                                                        {"accessControlFlags", static_cast<int64_t>(flags)},
                                                        {"nonce", hex(nonce)},
                                                        {"ciphertext", hex(*cipher)},
                                                        {"tag", hex(tag)}}));
  return writeItems(*items) ? kKeychainSuccess : kKeychainIO;
}

KeychainStatus Keychain::copyData(const KeychainQuery& query, std::string* data, const std::string& prompt) {
  platform::Value found;
  std::optional<std::string> key;
  {
    std::lock_guard lock(gMutex);
    std::optional<platform::Array> items = readItems();
    if (!items) return kKeychainIO;
    for (const auto& item : *items) {
      if (matches(item, query)) {
        found = item;
        break;
      }
    }
    if (found.isNull()) return kKeychainItemNotFound;
    key = deviceKey();
    if (!key) return kKeychainIO;
  }
  // The user's check runs without the lock: it may take long.
  const platform::Value* flags = found.find("accessControlFlags");
  if (flags && flags->isNumber() && (flags->int64Value() & KeychainAccessControl::kFlagBiometryAny)) {
    UKContext context;
    switch (context.evaluatePolicy(UKContext::kPolicyBiometricOwnerCheck, prompt)) {
      case UKContext::Outcome::kSuccess: break;
      case UKContext::Outcome::kUserCancel: return kKeychainUserCanceled;
      case UKContext::Outcome::kFailed: return kKeychainAuthFailed;
      case UKContext::Outcome::kUnavailable: return kKeychainInteractionNotAllowed;
    }
  }
  auto nonce = unhex(text(found, "nonce"));
  auto cipher = unhex(text(found, "ciphertext"));
  auto tag = unhex(text(found, "tag"));
  if (!nonce || !cipher || !tag) return kKeychainDecode;
  std::optional<std::string> plain =
      open(*key, associatedData(text(found, "service"), text(found, "account")), *cipher, *nonce, *tag);
  if (!plain) return kKeychainDecode;
  if (data) *data = std::move(*plain);
  return kKeychainSuccess;
}

KeychainStatus Keychain::remove(const KeychainQuery& query) {
  std::lock_guard lock(gMutex);
  std::optional<platform::Array> items = readItems();
  if (!items) return kKeychainIO;
  platform::Array kept;
  for (auto& item : *items)
    if (!matches(item, query)) kept.push_back(std::move(item));
  if (kept.size() == items->size()) return kKeychainItemNotFound;
  return writeItems(kept) ? kKeychainSuccess : kKeychainIO;
}

size_t Keychain::count(const KeychainQuery& query) {
  std::lock_guard lock(gMutex);
  std::optional<platform::Array> items = readItems();
  size_t n = 0;
  if (items)
    for (const auto& item : *items) n += matches(item, query);
  return n;
}

}  // namespace consentd
