#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ipc/Error.h"
#include "platform/ipc/PeerIdentity.h"

namespace platform::ipc {

class Connection;

// One entry of the identity registry: what the system knows of a program.
struct Identity {
  std::string executable;  // system path ("/usr/libexec/orbitd"), or ""
  // The user the program runs as; with an executable, a peer of another uid
  // is refused whatever its executable.
  std::optional<uid_t> uid;
  std::string signingIdentifier;
  Dictionary entitlements;  // name -> bool, number, string, array, ...
  bool sandboxed = false;
};

// The identity registry: JSON files "<root>/etc/lumaro/identities/*.json"
// under the system root, each {"identities": [ {"executable": "/usr/bin/x",
// "uid": 501, "signingIdentifier": "com.orvane.x", "sandboxed": false,
// "entitlements": {"com.orvane.orbitd": true}}, ... ]}. Only files that pass
// the trust check are read (owned by root, or by this process's user when it
// is not root, and neither group- nor world-writable); others are ignored
// with an error line. Files are read in name order at every lookup, so a
// changed registry is seen at once. Safe from any thread.
class IdentityRegistry {
 public:
  static std::filesystem::path directory();
  // Every trusted entry, in file and entry order.
  static std::vector<Identity> load();
  // The entry for a program: first by its executable (registry paths are
  // resolved under the system root; of several entries for it, the first
  // that fits the peer), then by uid among entries that name no
  // executable. An entry that names both holds only for a peer of that uid:
  // a program running as another user gets nothing from it (a refusal line
  // is logged when no entry of the program fits), only what its own user's
  // entry grants. An entry whose "uid" is not a whole number from 0 to
  // 4294967294 gives no identity at all (an error line names its file and
  // its place there). nullopt when nothing matches. `uid` is the peer's
  // connect-time uid (SO_PEERCRED), never one read later from /proc.
  static std::optional<Identity> lookup(const std::string& executablePath, uid_t uid);
};

// The security task of a client process: its signing identifier and
// entitlements, found from its audit token in the identity registry.
// Immutable; safe to share between threads.
class SecurityTask {
 public:
  // A task for the process the token names: a peer that this process
  // accepted (its identity was pinned then), or a live process whose id and
  // generation (word 7) match. nullptr, with `error` set, when the token
  // names no such process.
  static std::unique_ptr<SecurityTask> create(const AuditToken& token, Error* error = nullptr);
  static std::unique_ptr<SecurityTask> create(const PeerIdentity& peer);

  // The value of one entitlement; nullopt when the process does not hold it
  // (error, when given, is then left untouched).
  std::optional<Value> copyValueForEntitlement(std::string_view entitlement,
                                               Error* error = nullptr) const;
  // True only for an entitlement that is the boolean true.
  bool hasBooleanEntitlement(std::string_view entitlement) const;
  // "" when the registry has no signing information for the process.
  const std::string& signingIdentifier() const;
  bool hasSigningInformation() const { return fIdentity.has_value(); }
  bool sandboxed() const;
  const AuditToken& auditToken() const { return fToken; }
  const std::string& executablePath() const { return fExecutablePath; }

 private:
  AuditToken fToken;
  std::string fExecutablePath;
  std::optional<Identity> fIdentity;
};

// The value of an entitlement of the peer of a connection (through its
// pinned identity), or nullopt.
std::optional<Value> entitlementValue(const Connection& connection, std::string_view entitlement);

}  // namespace platform::ipc
