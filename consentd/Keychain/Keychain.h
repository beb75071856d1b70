#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace consentd {

// Status numbers of keychain operations: 0 for success, small negative
// numbers of this keychain's own, and the two numbers stored callers
// compare with (a missing item, a missing attribute).
using KeychainStatus = int32_t;
inline constexpr KeychainStatus kKeychainSuccess = 0;
inline constexpr KeychainStatus kKeychainIO = -1;                    // reading or writing the store failed
inline constexpr KeychainStatus kKeychainParam = -2;                 // a query or item that makes no sense
inline constexpr KeychainStatus kKeychainUserCanceled = -3;          // the user cancelled the check
inline constexpr KeychainStatus kKeychainAuthFailed = -4;            // the biometric check failed
inline constexpr KeychainStatus kKeychainDuplicateItem = -5;         // an equal item exists
inline constexpr KeychainStatus kKeychainInteractionNotAllowed = -6; // no check possible now
inline constexpr KeychainStatus kKeychainDecode = -7;                // an item that does not decrypt
inline constexpr KeychainStatus kKeychainItemNotFound = -25300;
inline constexpr KeychainStatus kKeychainNoSuchAttr = -25303;

// When an item may be read: kUnlockedDeviceBound, only while the device is
// unlocked and only on this device (stored as "unlockedDeviceBound").
enum class KeychainAccessibility { kUnlockedDeviceBound };

// An item's access control: accessibility and flags.
struct KeychainAccessControl {
  static constexpr uint32_t kFlagBiometryAny = 2;  // any enrolled biometry
  KeychainAccessibility accessibility = KeychainAccessibility::kUnlockedDeviceBound;
  uint32_t flags = 0;
};

// What an operation matches (or, for add, the item's attributes). Only
// generic-password items exist. An absent service or account matches any.
struct KeychainQuery {
  std::optional<std::string> service;
  std::optional<std::string> account;
  std::optional<KeychainAccessControl> accessControl;  // used by add
};

// The keychain: generic-password items in one file,
//   <root>/var/db/keychain/Keychain.json (mode 0600, folder 0700)
// written atomically. Each item records its accessibility under
// "accessible"; an item that an earlier version stored with another value
// for the same class is read as "unlockedDeviceBound" and written so with
// the next change. Item data is encrypted with AES-256-GCM under the
// device key <root>/var/db/keychain/DeviceKey (32 random bytes, mode 0600,
// made on first use; refused when others may read it), bound to the item's
// service and account; it never reaches the disk in the clear. Reading an
// item whose access control asks for biometry runs the biometric check
// (UKContext) first: a cancel gives kKeychainUserCanceled, a failure
// kKeychainAuthFailed, no check possible kKeychainInteractionNotAllowed.
//
// Threads: any thread; a process-wide mutex orders file changes. copyData
// may block for the user (never on the UI agent client's queue).
class Keychain {
 public:
  static KeychainStatus add(const KeychainQuery& item, std::string_view data);
  // The data of the first matching item; `prompt` is the biometric check's
  // reason.
  static KeychainStatus copyData(const KeychainQuery& query, std::string* data, const std::string& prompt = {});
  // Deletes every matching item; kKeychainItemNotFound when none matched.
  static KeychainStatus remove(const KeychainQuery& query);
  // How many items match (tests, tools); no biometric check.
  static size_t count(const KeychainQuery& query);

  static std::filesystem::path directory();
  static std::filesystem::path itemsFilePath();
  static std::filesystem::path deviceKeyPath();
};

}  // namespace consentd
