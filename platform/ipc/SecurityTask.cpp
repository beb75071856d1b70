#include "platform/ipc/SecurityTask.h"

#include <algorithm>
#include <system_error>

#include "platform/core/TrustedFile.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/Connection.h"
#include "platform/log/Log.h"
#include "platform/root/Root.h"

namespace platform::ipc {
namespace {

const platform::log::Handle& log() {
  static const auto& handle = platform::log::handle("com.lumaro.platform", "ipc");
  return handle;
}

constexpr size_t kMaxRegistryFile = 4u << 20;
// The largest uid (uid_t's all-ones value means "no user").
constexpr uint64_t kMaxUid = 0xFFFFFFFEu;

bool samePath(const std::string& a, const std::filesystem::path& b) {
  if (a.empty()) return false;
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(b, ec);
  return a == (ec ? b.string() : canonical.string());
}

}  // namespace

std::filesystem::path IdentityRegistry::directory() {
  return platform::rootPath("/etc/lumaro/identities");
}

std::vector<Identity> IdentityRegistry::load() {
  std::vector<Identity> identities;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory(), ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    FileRead read = platform::readTrustedFile(file, kMaxRegistryFile);
    if (!read.ok()) continue;  // untrusted files are logged by the reader
    auto decoded = platform::decodeJson(read.bytes);
    if (!decoded.ok()) {
      log().error("zyphlink: ignoring identity file %{public}s: %{public}s", file.c_str(),
                  decoded.error.c_str());
      continue;
    }
    size_t index = 0;
    for (const auto& item : decoded.value["identities"].arrayValue()) {
      ++index;
      Identity identity;
      identity.executable = item["executable"].stringValue();
      if (const Value* uid = item.find("uid")) {
        // An entry that names its user pins the program to that user; one
        // whose user cannot be read must not turn into an unpinned entry
        // (nor one pinned to another user, root by wrap-around), so it
        // gives no identity at all.
        const bool whole = uid->isUInt() || (uid->isInt() && uid->int64Value() >= 0);
        if (!whole || uid->uint64Value() > kMaxUid) {
          log().error("zyphlink: ignoring identity %{public}zu of %{public}s: its uid is not a whole number from 0 to %{public}u",
                      index, file.c_str(), unsigned(kMaxUid));
          continue;
        }
        identity.uid = uid_t(uid->uint64Value());
      }
      identity.signingIdentifier = item["signingIdentifier"].stringValue();
      identity.entitlements = item["entitlements"].dictionaryValue();
      identity.sandboxed = item["sandboxed"].boolValue();
      if (identity.executable.empty() && !identity.uid) continue;  // matches nothing
      identities.push_back(std::move(identity));
    }
  }
  return identities;
}

std::optional<Identity> IdentityRegistry::lookup(const std::string& executablePath, uid_t uid) {
  auto identities = load();
  // Every entry of the program counts (a per-user program may have one per
  // user, in one file or several): the first whose uid, when it names one,
  // is the peer's.
  const Identity* refusedBy = nullptr;
  for (auto& identity : identities) {
    if (identity.executable.empty() ||
        !samePath(executablePath, platform::rootPath(identity.executable)))
      continue;
    // The executable is read from /proc when the check runs, and the process
    // that connected (or listened) may have exec'd it since, handing the
    // socket to a child; the uid is the kernel's from connect time.
    if (identity.uid && *identity.uid != uid) {
      if (!refusedBy) refusedBy = &identity;
      continue;
    }
    return std::move(identity);
  }
  // A program whose entries all name other users gets nothing as that
  // program; what its user's own entry grants every program of the user
  // still holds.
  if (refusedBy)
    log().error("zyphlink: refusing %{public}s as %{public}s: it runs as uid %{public}u, not %{public}u",
                executablePath.c_str(), refusedBy->signingIdentifier.c_str(), unsigned(uid),
                unsigned(*refusedBy->uid));
  for (auto& identity : identities) {
    if (identity.executable.empty() && identity.uid && *identity.uid == uid)
      return std::move(identity);
  }
  return std::nullopt;
}

std::unique_ptr<SecurityTask> SecurityTask::create(const AuditToken& token, Error* error) {
  auto fail = [&](const char* why) -> std::unique_ptr<SecurityTask> {
    if (error) *error = makeError(kErrorConnectionInvalid, why);
    return nullptr;
  };
  if (token.empty()) return fail("empty audit token");
  auto task = std::unique_ptr<SecurityTask>(new SecurityTask());
  task->fToken = token;
  if (auto executable = rememberedExecutable(token)) {
    task->fExecutablePath = *executable;
  } else {
    // Not a peer of ours: the process must still run under the same
    // generation, and its executable is read while that holds.
    if (!auditTokenForProcess(token.pid(), token.generation()))
      return fail("no process for the audit token");
    task->fExecutablePath = executablePathForProcess(token.pid());
    if (!auditTokenForProcess(token.pid(), token.generation()))
      return fail("no process for the audit token");
  }
  task->fIdentity = IdentityRegistry::lookup(task->fExecutablePath, token.euid());
  return task;
}

std::unique_ptr<SecurityTask> SecurityTask::create(const PeerIdentity& peer) {
  auto task = std::unique_ptr<SecurityTask>(new SecurityTask());
  task->fToken = peer.auditToken();
  task->fExecutablePath = peer.executablePath();
  task->fIdentity = IdentityRegistry::lookup(task->fExecutablePath, peer.uid());
  return task;
}

std::optional<Value> SecurityTask::copyValueForEntitlement(std::string_view entitlement,
                                                           Error*) const {
  if (!fIdentity) return std::nullopt;
  const Value* value = fIdentity->entitlements.find(entitlement);
  if (!value) return std::nullopt;
  return *value;
}

bool SecurityTask::hasBooleanEntitlement(std::string_view entitlement) const {
  auto value = copyValueForEntitlement(entitlement);
  return value && value->isBool() && value->boolValue();
}

const std::string& SecurityTask::signingIdentifier() const {
  static const std::string kNone;
  return fIdentity ? fIdentity->signingIdentifier : kNone;
}

bool SecurityTask::sandboxed() const { return fIdentity && fIdentity->sandboxed; }

std::optional<Value> entitlementValue(const Connection& connection, std::string_view entitlement) {
  auto peer = connection.peerIdentity();
  if (!peer) return std::nullopt;
  return SecurityTask::create(*peer)->copyValueForEntitlement(entitlement);
}

}  // namespace platform::ipc
