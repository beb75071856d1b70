// A pairing request's alert text is announced half a second after it shows.
// Main thread; the delayed block holds the alert until it runs.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr double kAnnouncementDelaySeconds = 0.5;

AX_PLUGIN_CLASSES(registerPairingRequest) {
  SafeCategoryBuilder("ZPDSPPairingRequestAccessibility", "ZPDSPPairingRequest")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("ZPDSPPairingRequest", "_alert", "VLAlertController");
        m.validateClassHasInstanceMethod("ZPDSPPairingRequest", "show", {"void", nullptr});
      })
      .method("show", "void()", [](Call& c) -> Value {
        c.super();
        const Value alert = __VLAccessibilityCastAsClass("VLAlertController", c.self().safeValueForKey("_alert"));
        AXPerformBlockOnMainThreadAfterDelay(kAnnouncementDelaySeconds, [alert] {
          vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification,
                                              alert.safeValueForKey("message"));
        });
        return {};
      });
}

}  // namespace
