// The user grid: the escape gesture presses its vibrant button. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerUserGridViewController) {
  SafeCategoryBuilder("NHWUserGridViewControllerAccessibility", "NHWUserGridViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("NHWUserGridViewController", "vibrantButtonPressed:", {"void", "object", nullptr});
      })
      .method("accessibilityPerformEscape", "bool()", [](Call& c) -> Value {
        const Value controller = c.self();
        if (AXPerformSafeBlock([&] { controller.send("vibrantButtonPressed:", Value()); })) return true;
        return c.super();
      });
}

}  // namespace
