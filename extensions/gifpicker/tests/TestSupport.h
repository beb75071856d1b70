#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "extensions/gifpicker/Platform/Findsend.h"
#include "platform/prefs/Store.h"

// What the image-search tests share: a temporary system root, a main
// scheduler the test runs by hand, and search results.
namespace gifpicker_test {

class TemporaryRoot {
 public:
  TemporaryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gifpicker-XXXXXX").string();
    fPath = mkdtemp(pattern.data());
    setenv("LUMARO_ROOT", fPath.c_str(), 1);
  }
  ~TemporaryRoot() {
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
  }

 private:
  std::filesystem::path fPath;
};

// Tasks run only when the test says so; time moves only by advance().
class ManualScheduler final : public findsend::MainScheduler {
 public:
  void async(std::function<void()> task) override { fTasks.push_back({fNow, std::move(task)}); }
  void after(uint64_t delayNs, std::function<void()> task) override { fTasks.push_back({fNow + delayNs, std::move(task)}); }
  // Runs every task due now, including those they queue.
  void runPending() {
    for (bool ran = true; ran;) {
      ran = false;
      for (size_t i = 0; i < fTasks.size(); ++i)
        if (fTasks[i].due <= fNow) {
          auto task = std::move(fTasks[i].task);
          fTasks.erase(fTasks.begin() + long(i));
          task();
          ran = true;
          break;
        }
    }
  }
  void advance(uint64_t ns) {
    fNow += ns;
    runPending();
  }

 private:
  struct Entry {
    uint64_t due;
    std::function<void()> task;
  };
  uint64_t fNow = 0;
  std::vector<Entry> fTasks;
};

inline findsend::ResultPtr imageResult(const std::string& id, const std::string& storeId = "") {
  auto r = std::make_shared<findsend::QJSearchResult>();
  r->resultType = findsend::ZCVSearchModelResultTypeImage;
  r->identifier = id;
  r->url = "https://img.example/" + id + ".gif";
  r->storeIdentifier = storeId;
  r->thumbnail = findsend::QJURLImage{"https://img.example/" + id + "-thumb.gif"};
  r->punchout = findsend::QJPunchout{"Provider App"};
  r->inlineCard = findsend::QJCard{findsend::QJDescriptionCardSection{"Provider"},
                                   findsend::QJMetaInfoCardSection{"https://provider.example/" + id}};
  r->secondaryTitle = "category " + id;
  return r;
}

inline findsend::ZCVPayload imagePayload(const std::string& id) { return {"https://img.example/" + id + ".gif", ""}; }

// The identifiers of the records stored under the recents key.
inline std::vector<std::string> storedRecentIds(const std::string& domain) {
  platform::prefs::Store store(domain);
  std::vector<std::string> ids;
  if (auto v = store.value("ZCVRecentResults1"))
    for (const auto& record : v->arrayValue()) ids.push_back(record["id"].stringValue());
  return ids;
}

}  // namespace gifpicker_test
