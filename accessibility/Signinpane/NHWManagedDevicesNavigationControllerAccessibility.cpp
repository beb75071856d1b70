// The managed-devices screen: the escape gesture presses done. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

constexpr const char* kController = "NHWManagedDevicesNavigationController";

AX_PLUGIN_CLASSES(registerManagedDevicesNavigationController) {
  SafeCategoryBuilder("NHWManagedDevicesNavigationControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass(kController, "VLViewController");
        m.validateClassHasInstanceMethod(kController, "doneButtonPressed:", {"void", "object", nullptr});
      })
      .method("accessibilityPerformEscape", "bool()", [](Call& c) -> Value {
        const Value controller = c.self();
        return AXPerformSafeBlock([&] { controller.send("doneButtonPressed:", Value()); });
      });
}

}  // namespace
