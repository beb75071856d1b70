// The carousel form of the widget list: footer changes update the screen
// reader at once, and a scroll down reveals an unrevealed carousel instead of
// scrolling. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/SystemUI.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kController = "JQCarouselListViewController";
constexpr int64_t kScrollDirectionDown = 4;

AX_PLUGIN_CLASSES(registerCarouselListViewController) {
  SafeCategoryBuilder("JQCarouselListViewControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kController, "setFooterVisible:", {"void", "bool", nullptr});
        m.validateClassHasInstanceMethod(kController, "isVisuallyRevealed", {"bool", nullptr});
        m.validateClassHasInstanceMethod(kController, "setVisuallyRevealed:", {"void", "bool", nullptr});
      })
      .method("setFooterVisible:", "void(bool)", [](Call& c) -> Value {
        c.super();
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification,
                                            vl::kAXPerformElementUpdateImmediatelyToken);
        return {};
      })
      .method("accessibilityScroll:", "bool(int64)", [](Call& c) -> Value {
        if (c.arg(0).integerValue() != kScrollDirectionDown || c.self().safeBoolForKey("isVisuallyRevealed"))
          return c.super();
        const Value controller = c.self();
        AXPerformSafeBlock([&] {
          controller.send("setVisuallyRevealed:", true);
          vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        });
        return true;
      });
}

}  // namespace
