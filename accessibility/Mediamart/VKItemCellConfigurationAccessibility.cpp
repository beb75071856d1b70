// The media word of an item row, by its media icon type.
#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

constexpr int64_t kRingtoneIcon = 1;
constexpr int64_t kVideoIcon = 2;

AX_PLUGIN_CLASSES(registerItemCellConfiguration) {
  SafeCategoryBuilder("VKItemCellConfigurationAccessibility", "VKItemCellConfiguration")
      .method("_accessibilityVideoIconString", "object()", [](Call& c) -> Value {
        // An icon type of 2 gives the "video" string and 1 the "ringtone" string; others, such as
        // 0 or 3, give nil. mediamart::mediaWord reads this answer by key, so the method name must
        // match that key.
        switch (c.self().safeIntegerForKey("mediaIconType")) {
          case kVideoIcon: return mediamart::localized("video");
          case kRingtoneIcon: return mediamart::localized("ringtone");
          default: return {};
        }
      });
}

}  // namespace
