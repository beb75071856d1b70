#include "platform/effectkit/Theme.h"

namespace jb {

DynamicColor JBTheme::balloonTextColorForColorType(int64_t colorType) const {
  if (colorType == -1) return {{1, 1, 1, 1}, {1, 1, 1, 1}};
  return {{0, 0, 0, 1}, {1, 1, 1, 1}};
}

JBUIBehavior& JBUIBehavior::sharedBehaviors() {
  static JBUIBehavior behaviors;
  return behaviors;
}

}  // namespace jb
