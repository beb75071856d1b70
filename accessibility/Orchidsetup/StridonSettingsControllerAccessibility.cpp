// The workout-partner settings: a screen change is announced after a
// sub-screen opens or closes. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

Value thenScreenChanged(Call& c) {
  c.super();
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityScreenChangedNotification, Value());
  return {};
}

AX_PLUGIN_CLASSES(registerSettingsController) {
  SafeCategoryBuilder("StridonSettingsControllerAccessibility", "StridonSettingsController")
      .method("dismissModalViewControllerAnimated:", "void(bool)", thenScreenChanged)
      .method("showPowerSongPicker:", "void(object)", thenScreenChanged);
}

}  // namespace
