/*
 * Turns the fixed folder constants into absolute paths or file URLs under the current system root,
 * tests paths against those folders and makes random UUID strings. The path functions and the
 * predicates share one mutex-guarded cache, while the two URL functions resolve afresh on each
 * call. The predicates rely on the trailing slash that resolvedDirectory puts on its results.
 */
#include "fonts/glyphkeeper/Shared/FontFolders.h"

#include <sys/random.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "fonts/glyphkeeper/Shared/FontConstants.h"
#include "platform/fontframework/FileURL.h"
#include "platform/root/Root.h"

namespace glyphcast {
namespace {

std::string resolvedDirectory(const char* systemPath) {
  // Normalising works on the text alone, so the folder need not exist yet.
  std::string path = platform::rootPath(systemPath).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path + "/";
}

// Resolved once per process and system root.
std::string cachedDirectory(const char* systemPath) {
  static std::mutex mutex;
  // Allocated once and never deleted, so a thread still running at process exit cannot meet a
  // destroyed map.
  static auto* cache = new std::map<std::pair<std::string, std::string>, std::string>();
  std::string root = platform::systemRoot().string();
  std::lock_guard<std::mutex> lock(mutex);
  // The root is part of the key: a process that switches roots gets a new entry and not the old
  // root's path.
  auto key = std::make_pair(root, std::string(systemPath));
  auto it = cache->find(key);
  if (it == cache->end()) it = cache->emplace(key, resolvedDirectory(systemPath)).first;
  return it->second;
}

// With the slash in the prefix, ".../FontFiles2/a.ttf" does not match ".../FontFiles/", and
// neither does the folder itself written without its slash.
bool hasPrefix(std::string_view path, const std::string& prefix) {
  return path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string UserInstalledFontFileDirectoryURL() {
  return platform::fonts::fileURLString(resolvedDirectory(kUserInstalledFontFileDirectory));
}
std::string RegisteredFontAssetFileDirectoryURL() {
  return platform::fonts::fileURLString(resolvedDirectory(kRegisteredFontAssetFileDirectory));
}
std::string UserInstalledFontFileDirectoryPath() { return cachedDirectory(kUserInstalledFontFileDirectory); }
std::string RegisteredFontAssetFileDirectoryPath() { return cachedDirectory(kRegisteredFontAssetFileDirectory); }
std::string FontAssetDirectoryPath() { return cachedDirectory(kFontAssetPathPrefix); }
std::string ProfileFontsDirectoryPath() { return cachedDirectory(kProfileFontsDirPath); }

bool IsPathUserInstalledFontFile(std::string_view path) {
  return hasPrefix(path, UserInstalledFontFileDirectoryPath());
}
bool IsPathRegisteredFontAssetFontFile(std::string_view path) {
  return hasPrefix(path, RegisteredFontAssetFileDirectoryPath());
}
bool IsPathConfigurationProfileFontFile(std::string_view path) {
  return hasPrefix(path, ProfileFontsDirectoryPath());
}
bool IsPathFontAssetFontFile(std::string_view path) { return hasPrefix(path, FontAssetDirectoryPath()); }

std::string NewUUIDString() {
  unsigned char b[16] = {};
  size_t got = 0;
  // getrandom may return fewer bytes than asked, or -1 when a signal interrupts it. Only a
  // positive count advances, so the loop ends with all 16 bytes filled.
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n > 0) got += size_t(n);
  }
  // Sets the version nibble and the two variant bits: 0xAB in byte 6 becomes 0x4B, 0xFF in byte 8
  // becomes 0xBF.
  b[6] = (b[6] & 0x0F) | 0x40;
  b[8] = (b[8] & 0x3F) | 0x80;
  // 32 hex digits, 4 hyphens and the terminating NUL.
  char text[37];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace glyphcast
