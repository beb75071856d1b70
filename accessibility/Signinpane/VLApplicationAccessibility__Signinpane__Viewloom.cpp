// The application offers the passcode view's number pad as the software
// keyboard while it is visible, and counts the system keyboard as active
// only inside a visible passcode view of the main window. Main thread; the
// two passcode classes are looked up once.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/log/Log.h"

namespace {

using namespace ax;

const ProcessValue sClassesLooked;
const ProcessValue sPasswordControllerClass;
const ProcessValue sPasscodeViewClass;

const platform::log::Handle& facilityLog() { return platform::log::handle("com.orvane.accessibility", "Signinpane"); }

bool passcodeClassesFound() {
  std::lock_guard lock(Runtime::current().processMutex());
  if (!sClassesLooked.get().boolValue()) {
    sClassesLooked.set(true);
    sPasswordControllerClass.set(AXSafeClassFromString("NHWUserLoginPasswordViewController"));
    sPasscodeViewClass.set(AXSafeClassFromString("NHWPasscodeView"));
  }
  const Value controller = sPasswordControllerClass.get();
  const Value view = sPasscodeViewClass.get();
  if (!controller.isNil() && !view.isNil()) return true;
  facilityLog().error("Could not find classes: NHWUserLoginPasswordViewController=%@, NHWPasscodeView=%@",
                      controller.description().c_str(), view.description().c_str());
  return false;
}

Value firstOfKind(const Value& array, std::string_view className) {
  for (const Value& item : arrayItems(array))
    if (item.isKindOfClass(className)) return item;
  return {};
}

AX_PLUGIN_CLASSES(registerApplication) {
  SafeCategoryBuilder("VLApplicationAccessibility__Signinpane__Viewloom", "VLApplication")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("NHWUserLoginPasswordViewController", "VLViewController");
        m.validateClassIsKindOfClass("NHWPasscodeView", "VLView");
        m.validateClassHasInstanceMethod("NHWPasscodeView", "passCodeView", {"object", nullptr});
        m.validateClassHasInstanceMethod("LQUIPasscodeLockViewWithKeypad", "_numberPad", {"object", nullptr});
      })
      .method("_accessibilitySoftwareMimicKeyboard", "object()", [](Call& c) -> Value {
        if (!passcodeClassesFound()) return c.super();
        const Value root = c.self().send("_accessibilityMainWindow").safeValueForKey("rootViewController");
        const Value child = firstOfKind(root.safeValueForKey("childViewControllers"), "NHWUserLoginPasswordViewController");
        if (child.isNil()) return c.super();
        const Value passcode = firstOfKind(
            __VLAccessibilityCastAsClass("VLViewController", child).safeValueForKey("view").safeValueForKey("subviews"),
            "NHWPasscodeView");
        if (passcode.isNil()) return c.super();
        const Value lockView = __VLAccessibilityCastAsClass(
            "VLView", __VLAccessibilitySafeClass("LQUIPasscodeLockViewWithKeypad", passcode.safeValueForKey("passCodeView")));
        const Value pad = __VLAccessibilityCastAsClass("VLView", lockView.safeValueForKey("_numberPad"));
        if (!pad.isNil() && pad.send("_accessibilityViewIsVisible").boolValue()) return pad;
        return c.super();
      })
      .method("_accessibilityActiveKeyboard", "object()", [](Call& c) -> Value {
        const Value keyboard = AXSafeClassFromString("VLKeyboard").safeValueForKey("activeKeyboard");
        const Value mainWindow = c.self().send("_accessibilityMainWindow");
        if (keyboard.isNil() || mainWindow.isNil() || !keyboard.safeValueForKey("window").isEqual(mainWindow))
          return c.super();
        for (Value v = keyboard; !v.isNil(); v = v.safeValueForKey("superview")) {
          if (AXSafeClassFromString("NHWPasscodeView").isNil()) break;
          if (v.isKindOfClass("NHWPasscodeView") && v.send("_accessibilityViewIsVisible").boolValue()) return keyboard;
        }
        return c.super();
      });
}

}  // namespace
