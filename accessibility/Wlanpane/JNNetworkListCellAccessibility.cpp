// A network row read as one sentence: joining progress, name, subtitle,
// security and signal strength, and the personal-hotspot mark; selected
// while connected. Main thread.
#include "accessibility/Wlanpane/Wlanpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using wlanpane::localized;

// Association states of the host's state view.
constexpr int64_t kStateConnecting = 1;
constexpr int64_t kStateConnected = 2;

AX_PLUGIN_CLASSES(registerNetworkListCell) {
  SafeCategoryBuilder("JNNetworkListCellAccessibility", "JNNetworkListCell")
      .validations([](ValidationManager& m) {
        for (const char* member : {"title", "subtitle", "secure", "bars"})
          m.validateProtocolHasRequiredInstanceMethod("JNNetworkCell", member);
        m.validateClassHasInstanceMethod("JNNetworkListCell", "personalHotspot", {"bool", nullptr});
        m.validateClassHasInstanceMethod("JNAssociationStateView", "state", {"int64", nullptr});
        m.validateClassHasInstanceMethod("JNNetworkListCell", "associationStateView", {"object", nullptr});
      })
      .method("_axNetworkState", "int64()", [](Call& c) -> Value {
        return c.self().safeValueForKey("associationStateView").safeIntegerForKey("state");
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value self = c.self();
        const int64_t state = self.send("_axNetworkState").integerValue();
        const Value strength = wlanpane::localizedFormat("wifi.strength", {Value(self.safeUnsignedIntegerForKey("bars"))});
        const Value security = localized(self.safeBoolForKey("secure") ? "is.secure" : "not.secure");
        const Value main = __VLAXStringForVariables(
            {self.safeValueForKey("title"), self.safeValueForKey("subtitle"), security, strength});
        return __VLAXStringForVariables({state == kStateConnecting ? localized("connecting") : Value(), main,
                                         self.safeBoolForKey("personalHotspot") ? localized("personal.hotspot") : Value()});
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = c.super().unsignedValue();
        if (c.self().send("_axNetworkState").integerValue() == kStateConnected) traits |= vl::VLAccessibilityTraitSelected;
        return traits;
      });
}

}  // namespace
