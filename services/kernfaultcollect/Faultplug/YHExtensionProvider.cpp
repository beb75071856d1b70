#include "services/kernfaultcollect/Faultplug/YHExtensionProvider.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string_view>
#include <system_error>

namespace faultplug {

namespace fs = std::filesystem;

namespace {

// Whole-name match of the pattern subset the listing supports: literal
// characters, "." (any character), "X*" (any run of X) and "\X" (X
// itself), compared case-insensitively.
bool matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  size_t atomLength = pattern[0] == '\\' && pattern.size() > 1 ? 2 : 1;
  char atom = pattern[atomLength - 1];
  bool any = atomLength == 1 && atom == '.';
  auto same = [&](char c) {
    return any || std::tolower(static_cast<unsigned char>(c)) == std::tolower(static_cast<unsigned char>(atom));
  };
  std::string_view rest = pattern.substr(atomLength);
  if (!rest.empty() && rest[0] == '*') {
    rest.remove_prefix(1);
    for (size_t i = 0;; ++i) {
      if (matches(rest, name.substr(i))) return true;
      if (i == name.size() || !same(name[i])) return false;
    }
  }
  return !name.empty() && same(name[0]) && matches(rest, name.substr(1));
}

}  // namespace

YHAttachmentItem YHAttachmentItem::attachmentWithPath(const fs::path& path) {
  YHAttachmentItem item{path, {}};
  std::error_code ec;
  auto time = fs::last_write_time(path, ec);
  if (!ec) item.modificationDate = time;
  return item;
}

std::vector<YHAttachmentItem> YHExtensionProvider::filesInDir(const fs::path& directory,
                                                              const std::string& pattern,
                                                              const std::string& excludingPattern) const {
  std::vector<YHAttachmentItem> items;
  // The folder itself must not be a link either: a linked folder would hand
  // over whatever it points to.
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return items;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return items;
  }
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Not followed: a link inside the folder could point anywhere.
    struct stat info {};
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (!pattern.empty() && !matches(pattern, name)) continue;
    if (!excludingPattern.empty() && matches(excludingPattern, name)) continue;
    const auto modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    items.push_back({directory / name, fs::file_time_type::clock::from_sys(modified)});
  }
  ::closedir(listing);
  std::sort(items.begin(), items.end(), [](const YHAttachmentItem& a, const YHAttachmentItem& b) {
    if (a.modificationDate != b.modificationDate) return a.modificationDate < b.modificationDate;
    return a.path.filename() < b.path.filename();
  });
  return items;
}

}  // namespace faultplug
