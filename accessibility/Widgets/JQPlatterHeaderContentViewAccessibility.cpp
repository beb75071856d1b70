// A platter header's utility button: its title, or "show more"/"show less"
// by its platter's state when it has none. Main thread; the label block holds
// the button weakly.
#include "accessibility/Widgets/Widgets.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPlatterHeaderContentView) {
  SafeCategoryBuilder("JQPlatterHeaderContentViewAccessibility", "JQPlatterHeaderContentView")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("JQPlatterHeaderContentView", "XWPlatterHeaderContentView");
        m.validateClassHasInstanceVariable("XWPlatterHeaderContentView", "_utilityButton", "VLButton");
        m.validateClass("JQWidgetPlatterView");
        m.validateClassHasInstanceMethod("JQWidgetPlatterView", "isShowingMoreContent", {"bool", nullptr});
        m.validateClassHasInstanceMethod("XWPlatterHeaderContentView", "_configureUtilityButton", {"void", nullptr});
      })
      .method("_configureUtilityButton", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value button = c.self().safeValueForKey("_utilityButton");
        if (button.isNil()) return {};
        const WeakRef weak(button.object());
        button.send("_setAccessibilityLabelBlock:", makeBlock([weak](const Args&) -> Value {
                      const Value b(weak.lock());
                      const Value title = b.safeValueForKeyPath("titleLabel.text");
                      if (!plainText(title).empty()) return title;
                      const Value platterClass = AXSafeClassFromString("JQWidgetPlatterView");
                      const Value platter =
                          platterClass.isNil() ? Value() : b.send("_accessibilityAncestorIsKindOf:", platterClass);
                      return widgets::localized(platter.safeBoolForKey("isShowingMoreContent") ? "show.less"
                                                                                              : "show.more");
                    }));
        return {};
      });
}

}  // namespace
