#include "services/kernfaultcollect/Faultplug/YHExtensionProvider.h"

#include <algorithm>
#include <cctype>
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
  std::error_code ec;
  fs::directory_iterator it(directory, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code statError;
    // symlink_status: a link inside the folder could point anywhere.
    auto status = it->symlink_status(statError);
    if (statError || !fs::is_regular_file(status)) continue;
    std::string name = it->path().filename().string();
    if (!pattern.empty() && !matches(pattern, name)) continue;
    if (!excludingPattern.empty() && matches(excludingPattern, name)) continue;
    auto time = it->last_write_time(statError);
    if (statError) continue;
    items.push_back({it->path(), time});
  }
  std::sort(items.begin(), items.end(), [](const YHAttachmentItem& a, const YHAttachmentItem& b) {
    if (a.modificationDate != b.modificationDate) return a.modificationDate < b.modificationDate;
    return a.path.filename() < b.path.filename();
  });
  return items;
}

}  // namespace faultplug
