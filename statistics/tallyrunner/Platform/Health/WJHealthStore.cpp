/*
 * Reads the stored medical identity as JSON and hands it to a callback on a detached thread. A
 * file that cannot be opened, or whose top level is not an object, gives nullopt.
 */
#include "statistics/tallyrunner/Platform/Health/WJHealthStore.h"

#include <fstream>
#include <thread>

#include "platform/root/Root.h"
#include "statistics/tallyrunner/Platform/PropertyList.h"

namespace health {

namespace {

std::optional<WJMedicalIDData> readMedicalID() {
  std::ifstream in(platform::rootPath("/var/user/Library/Health/MedicalID.json"));
  if (!in) return std::nullopt;
  // With exceptions off, malformed text yields a discarded value, which the is_object test then
  // turns away.
  tallyrunner::Value json = tallyrunner::Value::parse(in, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  WJMedicalIDData data;
  if (auto it = json.find("name"); it != json.end() && it->is_string()) data.name = it->get<std::string>();
  if (auto it = json.find("birthday"); it != json.end() && it->is_object()) {
    DateComponents date;
    date.year = it->value("year", 0);
    date.month = it->value("month", 0);
    date.day = it->value("day", 0);
    // An absent part reads as 0, so a birthday without a year is dropped while the name is kept.
    if (date.year > 0 && date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31)
      data.gregorianBirthday = date;
  }
  return data;
}

}  // namespace

void WJHealthStore::fetchMedicalIDDataWithCompletion(std::function<void(std::optional<WJMedicalIDData>)> completion) {
  // The lambda owns the completion and does not use this, so the store may be destroyed before the
  // thread ends.
  std::thread([completion = std::move(completion)] { completion(readMedicalID()); }).detach();
}

}  // namespace health
