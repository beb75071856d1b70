#include "services/kernfaultcollect/Faultplug/YHExtensionProvider.h"

#include <algorithm>
#include <regex>
#include <system_error>

namespace faultplug {

namespace fs = std::filesystem;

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
  const auto flags = std::regex::ECMAScript | std::regex::icase;
  std::optional<std::regex> match, exclude;
  try {
    if (!pattern.empty()) match.emplace(pattern, flags);
    if (!excludingPattern.empty()) exclude.emplace(excludingPattern, flags);
  } catch (const std::regex_error&) {
    return items;
  }
  std::error_code ec;
  fs::directory_iterator it(directory, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code statError;
    // symlink_status: a link inside the folder could point anywhere.
    auto status = it->symlink_status(statError);
    if (statError || !fs::is_regular_file(status)) continue;
    std::string name = it->path().filename().string();
    if (match && !std::regex_match(name, *match)) continue;
    if (exclude && std::regex_match(name, *exclude)) continue;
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
