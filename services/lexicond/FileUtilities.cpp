#include "services/lexicond/FileUtilities.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

namespace {

constexpr size_t kMaxFileSystemRepresentation = 1024;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Walks the directory open at `fd` (taken over), whose path is `path`.
void walk(int fd, const std::string& path, IterateDirectoryCallback callback, void* context) {
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string full = path;
    if (full.empty() || full.back() != '/') full += '/';
    full += entry->d_name;
    struct stat info{};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if (callback(full.c_str(), 1, context) == 0) continue;
      int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) walk(child, full, callback, context);
    } else {
      callback(full.c_str(), 0, context);
    }
  }
  ::closedir(dir);
}

}  // namespace

int IterateDirectory(const std::string& path, IterateDirectoryCallback callback, void* context) {
  if (!callback) return 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) walk(fd, path, callback, context);
  return 0;
}

bool ItemExistsAtPath(const std::string& path, bool directory) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return false;
  return !directory || S_ISDIR(info.st_mode);
}

std::optional<std::string> FileSystemRepresentationOfURL(std::string_view url) {
  constexpr std::string_view kScheme = "file://";
  if (url.size() < kScheme.size()) return std::nullopt;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return std::nullopt;
  }
  std::string_view rest = url.substr(kScheme.size());
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  std::string_view encoded = rest.substr(slash);
  if (size_t end = encoded.find_first_of("?#"); end != std::string_view::npos) encoded = encoded.substr(0, end);
  std::string path;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%') {
      if (i + 2 >= encoded.size()) return std::nullopt;
      int high = hexValue(encoded[i + 1]), low = hexValue(encoded[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      char c = static_cast<char>(high * 16 + low);
      if (c == '\0') return std::nullopt;  // no path holds a NUL
      path += c;
      i += 2;
    } else {
      path += encoded[i];
    }
  }
  return path;
}

bool ItemExistsAtURL(std::string_view url) {
  auto path = FileSystemRepresentationOfURL(url);
  if (!path || path->size() >= kMaxFileSystemRepresentation) return false;
  return ItemExistsAtPath(*path, !path->empty() && path->back() == '/');
}

std::optional<std::string> CopyFileObjectIdentifierAtURL(std::string_view url) {
  auto path = FileSystemRepresentationOfURL(url);
  if (!path) return std::nullopt;
  while (path->size() > 1 && path->back() == '/') path->pop_back();
  return path;
}
