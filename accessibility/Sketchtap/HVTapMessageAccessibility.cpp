// A tap message: its label names its colour; its playback waits 0.25 s while
// the screen reader runs. Main thread.
#include "accessibility/Sketchtap/Playback.h"
#include "accessibility/Sketchtap/Sketchtap.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTapMessage) {
  SafeCategoryBuilder("HVTapMessageAccessibility", "HVTapMessage")
      .validations([](ValidationManager& m) {
        m.validateClass("HVTapMessage");
        m.validateClassIsKindOfClass("HVTapMessage", "HVMessage");
        m.validateClassHasInstanceMethod("HVTapMessage", "displayInScene:", {"void", "object", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return Value(localizedStringWithFormat(plainText(sketchtap::localized("tap.label")),
                                               {c.self().send("_accessibilityColorString")}));
      })
      .method("_accessibilityMessageTypeString", "object()", [](Call&) -> Value { return sketchtap::localized("tap"); })
      .method("displayInScene:", "void(object)", [](Call& c) -> Value { return sketchtap::holdBackPlayback(c, 0.25, 0); });
}

}  // namespace
