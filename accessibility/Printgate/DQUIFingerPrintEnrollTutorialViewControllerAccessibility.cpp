// The fingerprint tutorial picture is labelled by the hand it shows: the left
// hand first, the right one from enrolment state 1; a tablet's picture shows
// the top button. Main thread.
#include "accessibility/Printgate/Printgate.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using printgate::localized;

constexpr const char* kController = "DQUIFingerPrintEnrollTutorialViewController";

AX_PLUGIN_CLASSES(registerTutorialViewController) {
  SafeCategoryBuilder("DQUIFingerPrintEnrollTutorialViewControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kController, "setEnrollViewState:", {"void", "uint64", nullptr});
        m.validateClassHasInstanceMethod(kController, "enrollTutorialImageView", {"object", nullptr});
        m.validateClassHasInstanceMethod(kController, "continueButton", {"object", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value image = c.self().safeValueForKey("enrollTutorialImageView");
        image.send("setIsAccessibilityElement:", true);
        image.send("setAccessibilityLabel:", localized(vl::AXDeviceIsPad() ? "enroll.tutor.image.label.tavlo"
                                                                           : "enroll.tutor.image.label.left.hand"));
        return {};
      })
      .method("setEnrollViewState:", "void(uint64)", [](Call& c) -> Value {
        c.super();
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityScreenChangedNotification, Value());
        if (c.arg(0).unsignedValue() == 1)
          c.self()
              .safeValueForKey("enrollTutorialImageView")
              .send("setAccessibilityLabel:", localized(vl::AXDeviceIsPad() ? "enroll.tutor.image.label.tavlo"
                                                                            : "enroll.tutor.image.label.right.hand"));
        return {};
      });
}

}  // namespace
