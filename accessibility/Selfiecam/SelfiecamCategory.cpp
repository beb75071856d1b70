// The application's start/stop gesture takes a picture (a plain category on
// the application). Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSelfiecamCategory) {
  PlainCategory("VLApplication").method("accessibilityStartStopToggle", "bool()", [](Call& c) -> Value {
    const Value effects = c.self().safeValueForKey("_selfiecamController").safeValueForKey("_effectsController");
    if (effects.respondsToSelector("takePicture:")) effects.send("takePicture:", Value());
    return true;  // handled, also without a controller
  });
}

}  // namespace
