// The placeholder that asks the user to raise the device, or says that the
// device cannot point: announced when one of its labels switches on, and a
// new raise text at most every 4.0 s of monotonic (absolute) time. Main
// thread; the last announcement's time and text are one value each for the
// whole process.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/clock/Clock.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

const ProcessValue sLastAnnouncementTime;
const ProcessValue sLastAnnouncementText;

constexpr double kAnnouncementSeconds = 4.0;

AX_PLUGIN_CLASSES(registerPlaceholderView) {
  SafeCategoryBuilder("QJMagicHeadPlaceholderViewAccessibility", "QJMagicHeadPlaceholderView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("QJMagicHeadPlaceholderView",
                                         "setTiltedTooFarColor:useRaiseLabel:useNoUWBCapableLabel:",
                                         {"void", "bool", "bool", "bool", nullptr});
      })
      .method("setTiltedTooFarColor:useRaiseLabel:useNoUWBCapableLabel:", "void(bool, bool, bool)", [](Call& c) -> Value {
        const bool wasRaise = c.self().safeBoolForKey("_useRaiseLabel");
        const bool wasNoUWB = c.self().safeBoolForKey("_useNoUWBCapableLabel");
        c.super();
        const bool raise = c.arg(1).boolValue();
        const bool noUWB = c.arg(2).boolValue();
        const double now = static_cast<double>(platform::clock::absoluteNs()) / 1e9;
        const Value text = c.self().safeValueForKey("_label").send("accessibilityLabel");
        const bool switchedOn = (raise && !wasRaise) || (noUWB && !wasNoUWB);
        const bool newText = raise && now - sLastAnnouncementTime.get().doubleValue() > kAnnouncementSeconds &&
                             (text.isNil() || !text.isEqual(sLastAnnouncementText.get()));
        if (switchedOn || newText) {
          vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification, text);
          sLastAnnouncementTime.set(now);
          sLastAnnouncementText.set(text);
        }
        return {};
      });
}

}  // namespace
