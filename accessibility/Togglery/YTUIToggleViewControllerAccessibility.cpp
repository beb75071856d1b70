// The toggle module controller forwards the label, identifier and hint hooks
// to its module when the module answers them; otherwise to the superclass's
// answer, which must exist (checked once per process and hook).
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/log/Log.h"

namespace {

using namespace ax;

// Once-flags, one per hook: nil until checked, then whether the superclass
// of the controller's class answers the hook.
const ProcessValue sLabelOnce;
const ProcessValue sIdentifierOnce;
const ProcessValue sHintOnce;

Value forward(Call& c, const ProcessValue& once) {
  const std::string hook(c.selector());
  const Value module = c.self().safeValueForKey("module");
  if (module.respondsToSelector(hook)) return module.send(hook);
  if (once.get().isNil()) {
    const Class* cls = c.self().valueClass();
    const bool inherited = cls && cls->superclass() && cls->superclass()->findInstanceMethod(hook);
    once.set(inherited);
    if (!inherited)
      platform::log::handle("com.orvane.accessibility", "Togglery")
          .fault("%{public}s should have been overridden on superclass", hook.c_str());
  }
  if (!once.get().boolValue()) return {};
  return c.super();
}

AX_PLUGIN_CLASSES(registerToggleViewController) {
  SafeCategoryBuilder("YTUIToggleViewControllerAccessibility", "YTUIToggleViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("YTUIToggleViewController", "module", {"object", nullptr});
        m.validateClassIsKindOfClass("YTUIToggleViewController", "YTUIButtonModuleViewController");
        for (const char* hook : {"_accessibilityQuickdeckButtonLabel", "_accessibilityQuickdeckButtonIdentifier",
                                 "_accessibilityQuickdeckButtonHint"})
          m.validateClassHasInstanceMethod("YTUIButtonModuleViewControllerAccessibility", hook, {"object", nullptr});
      })
      .method("_accessibilityQuickdeckButtonLabel", "object()", [](Call& c) -> Value { return forward(c, sLabelOnce); })
      .method("_accessibilityQuickdeckButtonIdentifier", "object()",
              [](Call& c) -> Value { return forward(c, sIdentifierOnce); })
      .method("_accessibilityQuickdeckButtonHint", "object()", [](Call& c) -> Value { return forward(c, sHintOnce); })
      .method("_accessibilityQuickdeckButtonIsToggle", "bool()", [](Call& c) -> Value {
        const Value module = c.self().safeValueForKey("module");
        if (module.respondsToSelector("_accessibilityQuickdeckButtonIsToggle"))
          return module.send("_accessibilityQuickdeckButtonIsToggle").boolValue();
        return true;
      })
      .method("_accessibilityQuickdeckShouldExpandContentModule", "bool()", [](Call&) -> Value { return false; });
}

}  // namespace
