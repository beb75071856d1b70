// The share and history buttons of the navigation bar have no titles: they
// are named by their identification.
#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerNavigationButton) {
  SafeCategoryBuilder("VKNavigationButtonAccessibility", "VKNavigationButton")
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        if (mediamart::isEmptyText(c.self().safeValueForKey("currentTitle"))) {
          const std::string identification = c.self().safeValueForKey("accessibilityIdentification").stringOr();
          if (identification == "1") return mediamart::localized("share.button");
          if (identification == "2") return mediamart::localized("history.button");
        }
        return c.super();
      });
}

}  // namespace
