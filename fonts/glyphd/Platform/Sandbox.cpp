#include "fonts/glyphd/Platform/Sandbox.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/fontframework/CallerAccess.h"
#include "platform/ipc/SecurityTask.h"

namespace glyphd {
namespace {

using platform::ipc::AuditToken;
using platform::ipc::UniqueFd;

bool processMatches(const AuditToken& token) {
  if (token.empty()) return false;
  auto live = platform::ipc::auditTokenForProcess(token.pid(), token.generation());
  return live.has_value();
}

std::string newTokenText() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    got += size_t(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}

// An absolute path in lexically normal form, without a trailing slash.
std::string normalized(const std::string& path) {
  std::string out = std::filesystem::path(path).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Opens `relative` (components without "." or "..") below the folder `base`,
// following no symbolic link below it. Invalid on failure, errno set.
UniqueFd openBelow(const std::string& base, const std::filesystem::path& relative) {
  UniqueFd dir(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return {};
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.string());
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    UniqueFd next(::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return {};
    dir = std::move(next);
  }
  if (parts.empty()) {
    errno = EISDIR;
    return {};
  }
  return UniqueFd(::openat(dir.get(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

}  // namespace

Sandbox& Sandbox::shared() {
  static Sandbox* sandbox = new Sandbox();
  return *sandbox;
}

bool Sandbox::isSandboxed(const AuditToken& token) const {
  auto task = platform::ipc::SecurityTask::create(token);
  return task && task->sandboxed();
}

bool Sandbox::canRead(const AuditToken& token, const std::string& path) const {
  if (!processMatches(token)) return false;
  return platform::fonts::openForReadingAs(token, path, false).fd.valid();
}

std::optional<platform::Value> Sandbox::issueReadExtension(const std::string& path, const AuditToken& token,
                                                           const std::string& below) {
  if (path.empty() || path[0] != '/' || !processMatches(token)) return std::nullopt;
  Grant grant;
  grant.path = normalized(path);
  if (!below.empty()) {
    grant.below = normalized(below);
    if (below[0] != '/' || grant.below == "/" || grant.path.compare(0, grant.below.size() + 1, grant.below + "/") != 0)
      return std::nullopt;
  }
  std::string text = newTokenText();
  if (text.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(fMutex);
  grant.pid = token.pid();
  grant.generation = token.generation();
  grant.uid = token.euid();
  grant.serial = ++fSerial;
  fGrants[text] = std::move(grant);
  if (fGrants.size() > kMaxGrants) pruneLocked();
  std::string data = text;
  data.push_back('\0');
  return platform::Value::ofData(data);
}

platform::Dictionary Sandbox::issueReadExtensions(const platform::Array& paths, const AuditToken& token) {
  platform::Dictionary result;
  for (const auto& p : paths) {
    if (!p.isString()) continue;
    const std::string& path = p.stringValue();
    std::optional<platform::Value> data;
    if (!canRead(token, path)) data = issueReadExtension(path, token);
    result.set(path, data ? *data : platform::Value::ofData(std::string_view()));
  }
  return result;
}

void Sandbox::pruneLocked() {
  for (auto it = fGrants.begin(); it != fGrants.end();) {
    it = platform::ipc::auditTokenForProcess(it->second.pid, it->second.generation) ? std::next(it) : fGrants.erase(it);
  }
  if (fGrants.size() <= kMaxGrants * 3 / 4) return;
  // Still full of live processes: the oldest quarter goes, so this scan is rare.
  std::vector<std::pair<uint64_t, std::string>> byAge;
  for (const auto& [token, grant] : fGrants) byAge.emplace_back(grant.serial, token);
  std::sort(byAge.begin(), byAge.end());
  size_t drop = fGrants.size() - kMaxGrants * 3 / 4;
  for (size_t i = 0; i < drop; ++i) fGrants.erase(byAge[i].second);
}

platform::ipc::Descriptor Sandbox::consume(const platform::Bytes& tokenData, const std::optional<std::string>& path,
                                           const AuditToken& consumer, std::string* error) const {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return platform::ipc::Descriptor();
  };
  std::string text(tokenData.begin(), tokenData.end());
  if (!text.empty() && text.back() == '\0') text.pop_back();
  Grant grant;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = fGrants.find(text);
    if (it == fGrants.end()) return fail("unknown token");
    grant = it->second;
  }
  if (consumer.pid() != grant.pid || consumer.generation() != grant.generation || consumer.euid() != grant.uid)
    return fail("token of another process");
  namespace fs = std::filesystem;
  std::string wanted = path ? fs::path(*path).lexically_normal().string() : grant.path;
  UniqueFd fd;
  if (wanted == grant.path && !grant.below.empty()) {
    fd = openBelow(grant.below, fs::path(grant.path.substr(grant.below.size() + 1)));
  } else if (wanted == grant.path) {
    fd = UniqueFd(::open(grant.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  } else {
    std::string prefix = grant.path == "/" ? "/" : grant.path + "/";
    if (wanted.compare(0, prefix.size(), prefix) != 0) return fail("path outside the token's path");
    fs::path relative = fs::path(wanted.substr(prefix.size()));
    for (const auto& part : relative)
      if (part == ".." || part == "." || part.empty()) return fail("path outside the token's path");
    fd = openBelow(grant.path, relative);
  }
  if (!fd) return fail("cannot open the file");
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file");
  // Back to blocking reads for the client.
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return platform::ipc::Descriptor(std::move(fd));
}

size_t Sandbox::grantCount() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fGrants.size();
}

}  // namespace glyphd
