// The store application's content language: the store controller's.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerApplication) {
  SafeCategoryBuilder("VKApplicationAccessibility", "VKApplication")
      .method("_accessibilityContentLanguage", "object()", [](Call&) -> Value {
        // Read anew on each call and kept nowhere, so a change in the controller's answer shows at
        // the next read. Both mediamart::storeLanguage and storeLanguageByKey arrive here for this
        // application class.
        return AXSafeClassFromString("VKStoreController")
            .safeValueForKey("sharedInstance")
            .safeValueForKey("storeContentLanguage");
      });
}

}  // namespace
