// Only a banner's two buttons are elements, each read as the banner's
// featured text.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerBannerCell) {
  SafeCategoryBuilder("VKBannerCellAccessibility", "VKBannerCell").method("_reloadButtons", "void()", [](Call& c) -> Value {
    Value result = c.super();
    // Runs after super, so it acts on the subviews the host's reload leaves. It must also precede
    // the button loop: a button that is a direct subview would otherwise be switched off again.
    for (const Value& subview : arrayItems(c.self().safeValueForKey("subviews")))
      subview.send("setIsAccessibilityElement:", false);
    // Read once for both buttons; a banner configuration answers it with its featured.app or
    // featured.album string.
    const Value text = c.self()
                           .safeValueForKeyPath("_configurationView._configuration")
                           .safeValueForKey("accessibilityTableViewCellText");
    for (const char* key : {"_leftButton", "_rightButton"}) {
      const Value button = c.self().safeValueForKey(key);
      button.send("setIsAccessibilityElement:", true);
      button.send("setAccessibilityLabel:", text);
    }
    return result;
  });
}

}  // namespace
