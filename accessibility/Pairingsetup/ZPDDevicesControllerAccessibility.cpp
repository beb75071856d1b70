// Switching Bluetooth off asks for confirmation first while assistive
// devices depend on it (a Bluetooth keyboard under full keyboard access, a
// braille display of the screen reader, switch control). Main thread.
#include "accessibility/Pairingsetup/Pairingsetup.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using pairingsetup::localized;

// Intercepts setBluetoothEnabled:specifier: on the devices controller and either passes the call
// on at once or holds it back behind an alert. The choice rests on the wanted state, the manager's
// current state and assistiveDevicesNeedBluetooth. When the alert is shown, the override returns
// without calling the host, and the host's setter runs later from the confirm action through a
// bound super call. The cancel action never reaches the setter.
constexpr int64_t kAlertStyleAlert = 1;
constexpr int64_t kActionStyleDefault = 0;

// Pairs each device check with the feature that uses the device: a connected Bluetooth keyboard
// counts only under full keyboard access, a braille display only while Readwell runs. Switch
// control counts by itself, with no look at what is connected.
bool assistiveDevicesNeedBluetooth() {
  if (vl::_VLAccessibilityFullKeyboardAccessEnabled() &&
      !arrayItems(AXSafeClassFromString("AXDeviceMonitor").safeValueForKey("bluetoothKeyboardDevices")).empty())
    return true;
  if (vl::VLAccessibilityIsReadwellRunning() &&
      AXSafeClassFromString("AXReadwellServer").safeValueForKey("server").safeBoolForKey("isBluetoothBrailleDisplayConnected"))
    return true;
  return vl::VLAccessibilityIsSwitchControlRunning();
}

AX_PLUGIN_CLASSES(registerDevicesController) {
  SafeCategoryBuilder("ZPDDevicesControllerAccessibility", "ZPDDevicesController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("ZPDDevicesController", "setBluetoothEnabled:specifier:",
                                         {"void", "object", "object", nullptr});
      })
      .method("setBluetoothEnabled:specifier:", "void(object, object)", [](Call& c) -> Value {
        const bool current =
            AXSafeClassFromString("ZPDBluetoothManager").safeValueForKey("sharedInstance").safeBoolForKey("enabled");
        const bool wanted = c.arg(0).boolValue();
        // Only a change from on to off can ask. With wanted true, or with wanted and current both
        // false, the host is called at once and the device checks are skipped; wanted false with
        // current true goes on to them.
        if (wanted || wanted == current || !assistiveDevicesNeedBluetooth()) return c.super();

        const Value controller = c.self();
        const Value specifier = c.arg(1);
        // The cancel block is kept by an action of an alert that this controller presents, so it
        // captures the controller weakly and does not extend its life.
        const WeakRef weakController(controller.object());
        const Value alertClass = AXSafeClassFromString("VLAlertController");
        const Value alert = alertClass.send("alertControllerWithTitle:message:preferredStyle:",
                                            localized("bluetooth.disable.alert.title"),
                                            localized("bluetooth.disable.alert.message"), kAlertStyleAlert);
        const Value actionClass = AXSafeClassFromString("VLAlertAction");
        alert.send("addAction:", actionClass.send("actionWithTitle:style:handler:", localized("alert.cancel"),
                                                  kActionStyleDefault, makeBlock([weakController](const Args&) -> Value {
                                                    const Value owner(weakController.lock());
                                                    owner.send("dismissViewControllerAnimated:completion:", true, Value());
                                                    // Bluetooth is still on at this point, as no setter
                                                    // ran. Reloading the specifiers lets the list show
                                                    // that state again after the user has moved the
                                                    // switch.
                                                    __VLAccessibilityCastAsClass("KZListController", owner)
                                                        .send("reloadSpecifiers");
                                                    return {};
                                                  })));
        // The confirm block runs after this method has returned, when c must no longer be used. It
        // therefore owns copies of the bound super call and of the specifier.
        auto hostSetEnabled = c.boundSuper();
        alert.send("addAction:", actionClass.send("actionWithTitle:style:handler:", localized("bluetooth.alert.confirm"),
                                                  kActionStyleDefault,
                                                  makeBlock([hostSetEnabled, specifier](const Args&) -> Value {
                                                    // The literal false matches the request, since a
                                                    // wanted value of true has already left through the
                                                    // early return.
                                                    hostSetEnabled({Value(false), specifier});
                                                    return {};
                                                  })));
        __VLAccessibilityCastAsClass("VLViewController", controller)
            .send("presentViewController:animated:completion:", alert, true, Value());
        return {};
      });
}

}  // namespace
