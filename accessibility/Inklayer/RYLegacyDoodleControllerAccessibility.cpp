// The sketch tool announces that drawing begins. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerLegacyDoodleController) {
  SafeCategoryBuilder("RYLegacyDoodleControllerAccessibility", "RYLegacyDoodleController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYLegacyDoodleController", "inputViewWillStartDrawing:", {"void", "object", nullptr});
      })
      .method("inputViewWillStartDrawing:", "void(object)", [](Call& c) -> Value {
        c.super();
        inklayer::announce(inklayer::localized("sketch.drawing.began"));
        return {};
      });
}

}  // namespace
