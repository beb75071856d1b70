#include "accessibility/Radiotile/Confirmation.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace radiotile {

namespace {

using namespace ax;

constexpr int64_t kAlertStyleAlert = 1;
constexpr int64_t kActionStyleDefault = 0;
constexpr int64_t kActionStyleCancel = 1;

Value localized(const char* key) { return accessibilityLocalizedString(Value(key)); }

// The host's buttonTapped: as the override's super reached it: the
// implementation below the top layer (this plug-in's) of the class's entry.
std::function<void()> hostButtonTapped(const Value& controller, const Value& sender, const char* hostClass) {
  const Class* cls = Runtime::current().findClass(hostClass);
  const Class* owner = nullptr;
  const MethodEntry* entry = cls ? cls->findInstanceMethod("buttonTapped:", &owner) : nullptr;
  if (!entry || entry->layers.empty()) return [] {};
  const size_t layer = entry->layers.size() - 1;
  return [weak = WeakRef(controller.object()), sender, owner, entry, layer] {
    const Value self(weak.lock());
    if (self.isNil()) return;
    const Args args{sender};
    Call call(self, "buttonTapped:", args, owner, entry, layer, false);
    AXPerformSafeBlock([&] { call.super(); });
  };
}

}  // namespace

bool assistiveDevicesUseBluetooth() {
  const bool keyboard =
      vl::_VLAccessibilityFullKeyboardAccessEnabled() &&
      !arrayItems(AXSafeClassFromString("AXDeviceMonitor").send("bluetoothKeyboardDevices")).empty();
  const bool braille = vl::VLAccessibilityIsReadwellRunning() &&
                       AXSafeClassFromString("AXReadwellServer").send("server").send("isBluetoothBrailleDisplayConnected").boolValue();
  const bool switchControl = vl::VLAccessibilityIsSwitchControlRunning();
  return keyboard || braille || switchControl;
}

void confirmTap(const Value& controller, const Value& sender, const char* hostClass, const char* titleKey,
                const char* confirmKey) {
  const Value presenter = __VLAccessibilityCastAsClass("VLViewController", controller);
  if (presenter.isNil()) return;
  const Value alertClass = AXSafeClassFromString("VLAlertController");
  const Value actionClass = AXSafeClassFromString("VLAlertAction");
  const Value alert = alertClass.send("alertControllerWithTitle:message:preferredStyle:", localized(titleKey),
                                      localized("quick.deck.bluetooth.devices.disconnect.message"), kAlertStyleAlert);
  const WeakRef weakPresenter(presenter.object());
  const Value cancel = actionClass.send("actionWithTitle:style:handler:", localized("quick.deck.alert.cancel"),
                                        kActionStyleCancel, makeBlock([weakPresenter](const Args&) -> Value {
                                          Value(weakPresenter.lock())
                                              .send("dismissViewControllerAnimated:completion:", true, Value());
                                          return {};
                                        }));
  const std::function<void()> tap = hostButtonTapped(controller, sender, hostClass);
  const Value confirm = actionClass.send("actionWithTitle:style:handler:", localized(confirmKey), kActionStyleDefault,
                                         makeBlock([tap](const Args&) -> Value {
                                           tap();
                                           return {};
                                         }));
  alert.send("addAction:", cancel);
  alert.send("addAction:", confirm);
  alert.send("setPreferredAction:", cancel);
  presenter.send("presentViewController:animated:completion:", alert, true, Value());
}

}  // namespace radiotile
