// The Bluetooth button asks before it switches Bluetooth off (state 3)
// while an assistive device depends on Bluetooth.
#include "accessibility/Radiotile/Confirmation.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

constexpr int32_t kBluetoothOn = 3;

AX_PLUGIN_CLASSES(registerBluetoothViewController) {
  SafeCategoryBuilder("YTUIConnectivityBluetoothViewControllerAccessibility",
                      "YTUIConnectivityBluetoothViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("YTUIConnectivityBluetoothViewController", "buttonTapped:",
                                         {"void", "object", nullptr});
        m.validateClassHasInstanceMethod("YTUIConnectivityBluetoothViewController", "_currentState", {"int32", nullptr});
        m.validateClassHasInstanceMethod("YTUIConnectivityBluetoothViewController", "_stateWithOverridesApplied:",
                                         {"int32", "int32", nullptr});
      })
      .method("buttonTapped:", "void(object)", [](Call& c) -> Value {
        int32_t state = 0;
        AXPerformSafeBlock([&] {
          state = static_cast<int32_t>(
              c.self()
                  .send("_stateWithOverridesApplied:", static_cast<int32_t>(c.self().safeUnsignedIntForKey("_currentState")))
                  .integerValue());
        });
        if (state == kBluetoothOn && radiotile::assistiveDevicesUseBluetooth()) {
          radiotile::confirmTap(c.self(), c.arg(0), "YTUIConnectivityBluetoothViewController",
                                "quick.deck.bluetooth.disable.alert.title", "quick.deck.bluetooth.alert.confirm");
          return {};
        }
        return c.super();
      });
}

}  // namespace
