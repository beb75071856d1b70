#pragma once

#include <functional>
#include <optional>
#include <string>

// The health store's medical identity. The identity lives in the JSON file
// "/var/user/Library/Health/MedicalID.json" under the system root:
//   {"name": "Ann Lee", "birthday": {"year": 1990, "month": 5, "day": 3}}
namespace health {

struct DateComponents {
  int year = 0;
  int month = 0;
  int day = 0;
};

struct WJMedicalIDData {
  std::optional<DateComponents> gregorianBirthday;
  std::optional<std::string> name;
};

class WJHealthStore {
 public:
  // Reads the medical identity on a thread of its own and calls the
  // completion there once: with the identity, or nullopt when there is none.
  void fetchMedicalIDDataWithCompletion(std::function<void(std::optional<WJMedicalIDData>)> completion);
};

}  // namespace health
