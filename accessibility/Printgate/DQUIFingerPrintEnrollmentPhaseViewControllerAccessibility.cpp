// A new header title of an enrolment phase cuts off current speech and is
// announced. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerEnrollmentPhaseViewController) {
  SafeCategoryBuilder("DQUIFingerPrintEnrollmentPhaseViewControllerAccessibility",
                      "DQUIFingerPrintEnrollmentPhaseViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("DQUIFingerPrintEnrollmentPhaseViewController", "setHeaderTitle:",
                                         {"void", "object", nullptr});
      })
      .method("setHeaderTitle:", "void(object)", [](Call& c) -> Value {
        c.super();
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification,
                                            vl::kAXAnnouncementTypeStopSpeech);
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification, c.arg(0));
        return {};
      });
}

}  // namespace
