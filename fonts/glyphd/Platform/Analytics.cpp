/*
 * Appends each event to a log file as one JSON line; directory and write errors are ignored, so
 * the caller is not told of a lost event.
 */
#include "fonts/glyphd/Platform/Analytics.h"

#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/core/ValueCodec.h"
#include "platform/root/Root.h"

namespace glyphd::analytics {

void sendEventLazy(const char* name, const std::function<platform::Dictionary()>& builder) {
  static std::mutex mutex;
  platform::Dictionary event{{"event", platform::Value(name)}, {"payload", platform::Value(builder())}};
  std::string line = platform::encodeJson(platform::Value(std::move(event))).bytes;
  // Taken after the builder has run, so a slow builder holds up no other sender; it keeps lines
  // from threads of this process apart.
  std::lock_guard<std::mutex> lock(mutex);
  std::filesystem::path path = platform::rootPath("/var/db/analytics/events.jsonl");
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream(path, std::ios::app) << line << '\n';
}

}  // namespace glyphd::analytics
