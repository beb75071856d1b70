// The audio-sharing sheet is modal and announces itself as it appears. Main
// thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerShareAudioViewController) {
  SafeCategoryBuilder("QJShareAudioViewControllerAccessibility", "QJShareAudioViewController")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("QJShareAudioViewController", "VLViewController");
      })
      .method("viewWillAppear:", "void(bool)", [](Call& c) -> Value {
        c.super();
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, c.self());
        return {};
      })
      .method("accessibilityViewIsModal", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
