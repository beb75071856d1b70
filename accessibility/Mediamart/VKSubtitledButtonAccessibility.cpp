// A subtitled button reads its title and then its subtitle.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSubtitledButton) {
  SafeCategoryBuilder("VKSubtitledButtonAccessibility", "VKSubtitledButton")
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return __VLAXStringForVariables({c.super(), c.self().safeValueForKey("currentSubtitle")});
      });
}

}  // namespace
