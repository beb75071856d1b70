// The preview details controller: its view setup passes through to the host
// unchanged. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

constexpr const char* kController = "PreviewDetailsViewController";

AX_PLUGIN_CLASSES(registerPreviewDetailsViewController) {
  SafeCategoryBuilder("PreviewDetailsViewControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kController, "setupViewsAndConstraints", {"void", nullptr});
        m.validateClassHasInstanceVariable(kController, "_filenameTextField", "VLTextField");
      })
      .method("setupViewsAndConstraints", "void()", [](Call& c) -> Value { return c.super(); });
}

}  // namespace
