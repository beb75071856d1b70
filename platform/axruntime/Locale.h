#pragma once

#include "platform/axruntime/Value.h"

#include <string>
#include <vector>

// The locale, time zone and preferred languages that the runtime's
// formatters and string tables use; a host sets them once, a test sets them
// per runtime. Main thread.
namespace ax {

class Runtime;

class AX_EXPORT LocaleSettings {
 public:
  explicit LocaleSettings(Runtime&) {}
  static LocaleSettings& shared();

  std::string locale = "en_US";        // ICU locale identifier
  std::string timeZone = "UTC";        // ICU time zone identifier
  std::vector<std::string> languages{"en"};  // string-table languages, first preferred
};

}  // namespace ax
