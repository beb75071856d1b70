// The plain category VLApplication(PreferencesAccessibilityCategory): the
// application reads as the settings app, from the moment the bundle loads.
#include "accessibility/Preferences/Preferences.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerApplicationCategory) {
  PlainCategory("VLApplication").method("accessibilityLabel", "object()", [](Call&) -> Value {
    return preferences::localized("app.name");
  });
}

}  // namespace
