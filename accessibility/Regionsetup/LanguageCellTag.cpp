#include "accessibility/Regionsetup/Regionsetup.h"

#include "platform/axruntime/Storage.h"

extern "C" AX_EXPORT const int64_t kDeviceLanguageSection = 0;

namespace regionsetup {

void tagLanguageCell(const ax::Value& cell, const ax::Value& languageCode) {
  cell.send("accessibilitySetIdentification:", "LanguageCell");
  ax::_accessibilitySetRetainedValue(cell, languageCode, "axLanguage");
}

}  // namespace regionsetup
