// The airplane button asks before it switches airplane mode on while an
// assistive device depends on Bluetooth.
#include "accessibility/Radiotile/Confirmation.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAirplaneViewController) {
  SafeCategoryBuilder("YTUIConnectivityAirplaneViewControllerAccessibility", "YTUIConnectivityAirplaneViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasProperty("YTUIConnectivityAirplaneViewController", "title", "object");
        m.validateClassHasInstanceMethod("YTUIConnectivityAirplaneViewController", "buttonTapped:", {"void", "object", nullptr});
        m.validateClassHasInstanceMethod("YTUIConnectivityAirplaneViewController", "_isAirplaneModeEnabled",
                                         {"bool", nullptr});
      })
      .method("buttonTapped:", "void(object)", [](Call& c) -> Value {
        const bool enabled = c.self().safeBoolForKey("_isAirplaneModeEnabled");
        if (!enabled && radiotile::assistiveDevicesUseBluetooth()) {
          radiotile::confirmTap(c.self(), c.arg(0), "YTUIConnectivityAirplaneViewController",
                                "quick.deck.airplane.mode.enable.alert.title", "quick.deck.airplane.mode.alert.confirm");
          return {};
        }
        return c.super();
      });
}

}  // namespace
