#include "services/kernfaultcollect/Faultplug/YHExtensionProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string_view>
#include <system_error>

#include "platform/core/SafeDirectory.h"
#include "platform/root/Root.h"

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

// Opens `directory` one component at a time, following a link at none of
// them, so that no linked folder anywhere on the path hands over what it
// points to. A path under the system root is walked from the root (which
// the configuration chose, so it is taken as it is), any other from "/".
platform::SafeDirectory openWithoutLinks(const fs::path& directory) {
  // Only links matter here, not who owns the folders on the way.
  const platform::DirectoryTrust anyFolder{.owner = std::nullopt, .anyOwner = true, .writableByOthers = true};
  fs::path base = platform::systemRoot();
  fs::path relative = directory.lexically_relative(base);
  if (relative.empty() || *relative.begin() == "..") {
    base = "/";
    relative = directory.lexically_relative(base);
  }
  if (relative.empty()) return platform::SafeDirectory();
  platform::SafeDirectory current = platform::SafeDirectory::open(base / ".", anyFolder);
  for (const fs::path& part : relative) {
    if (part == "." || part.empty()) continue;
    if (!current.ok()) break;
    current = current.openSubdirectory(part.string(), anyFolder);
  }
  return current;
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
  const platform::SafeDirectory folder = openWithoutLinks(directory);
  if (!folder.ok()) return items;
  const platform::DirectoryListing listing = folder.list();
  if (!listing.ok()) return items;
  for (const std::string& name : listing.names) {
    // Not followed: a link inside the folder could point anywhere.
    struct stat info {};
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (!pattern.empty() && !matches(pattern, name)) continue;
    if (!excludingPattern.empty() && matches(excludingPattern, name)) continue;
    const auto modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    items.push_back({directory / name, fs::file_time_type::clock::from_sys(modified)});
  }
  std::sort(items.begin(), items.end(), [](const YHAttachmentItem& a, const YHAttachmentItem& b) {
    if (a.modificationDate != b.modificationDate) return a.modificationDate < b.modificationDate;
    return a.path.filename() < b.path.filename();
  });
  return items;
}

}  // namespace faultplug
