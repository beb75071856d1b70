/*
 * Keeps a table of consumed read tokens, keyed by handle, for the whole process. Consuming checks
 * the token's text and path and adds an entry; releasing erases it. One mutex guards the table and
 * the handle counter.
 */
#include "services/shaderbuildd/Platform/Cagewell.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

namespace cagewell {

namespace {
constexpr const char* kPrefix = "cagewell-ext;read;";
// Never destroyed: holders may release their grants while the process ends.
std::mutex& gMutex = *new std::mutex;
std::map<int64_t, std::string>& gHeld = *new std::map<int64_t, std::string>;
int64_t gNext = 1;
}  // namespace

std::string issueReadToken(const std::string& path) { return kPrefix + path; }

int64_t consumeToken(const std::string& token) {
  std::string prefix = kPrefix;
  // "cagewell-ext;read;/tmp/a" passes and leaves "/tmp/a"; a relative, empty or missing path is
  // refused.
  if (token.compare(0, prefix.size(), prefix) != 0) return kInvalidHandle;
  std::string path = token.substr(prefix.size());
  struct stat st;
  if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0) return kInvalidHandle;
  std::lock_guard lock(gMutex);
  // Handles only grow, so map order is consume order, and the same path consumed twice gets two
  // separate grants.
  int64_t handle = gNext++;
  gHeld[handle] = path;
  return handle;
}

int releaseToken(int64_t handle) {
  std::lock_guard lock(gMutex);
  return gHeld.erase(handle) ? 0 : -1;
}

std::vector<std::string> heldExtensions() {
  std::lock_guard lock(gMutex);
  std::vector<std::string> out;
  for (const auto& [handle, path] : gHeld) out.push_back(path);
  return out;
}

}  // namespace cagewell
