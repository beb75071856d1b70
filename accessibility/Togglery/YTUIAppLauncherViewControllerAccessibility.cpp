// The app-launcher module: labelled and identified by its application, and
// expandable when the application has shortcut items to show.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAppLauncherViewController) {
  SafeCategoryBuilder("YTUIAppLauncherViewControllerAccessibility", "YTUIAppLauncherViewController")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("YTUIAppLauncherViewController", "YTUIMenuModuleViewController");
        m.validateClassIsKindOfClass("YTUIMenuModuleViewController", "YTUIButtonModuleViewController");
        m.validateClassHasInstanceMethod("YTUIAppLauncherViewController", "module", {"object", nullptr});
        m.validateClassHasInstanceMethod("YTUIAppLauncherModule", "displayName", {"object", nullptr});
        m.validateClassHasInstanceMethod("YTUIAppLauncherModule", "applicationIdentifier", {"object", nullptr});
        m.validateClassHasInstanceVariable("YTUIAppLauncherModule", "_application", "LQFApplication");
        m.validateClassHasInstanceMethod("YTUIAppLauncherModule", "supportsApplicationShortcuts", {"bool", nullptr});
        m.validateClassHasInstanceMethod("LQFApplication", "staticApplicationShortcutItems", {"object", nullptr});
        m.validateClassHasInstanceMethod("LQFApplication", "dynamicApplicationShortcutItems", {"object", nullptr});
      })
      .method("_accessibilityQuickdeckButtonLabel", "object()", [](Call& c) -> Value {
        return c.self().safeValueForKey("module").safeValueForKey("displayName");
      })
      .method("_accessibilityQuickdeckButtonIdentifier", "object()", [](Call& c) -> Value {
        return c.self().safeValueForKey("module").safeValueForKey("applicationIdentifier");
      })
      .method("_accessibilityQuickdeckShouldExpandContentModule", "bool()", [](Call& c) -> Value {
        const Value module = c.self().safeValueForKey("module");
        if (!module.safeBoolForKey("supportsApplicationShortcuts")) return false;
        const Value application = module.safeValueForKey("_application");
        if (!arrayItems(application.safeArrayForKey("staticApplicationShortcutItems")).empty()) return true;
        return !arrayItems(application.safeArrayForKey("dynamicApplicationShortcutItems")).empty();
      });
}

}  // namespace
