// The sketch tool announces the end of each stroke. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSmoothPathView) {
  SafeCategoryBuilder("RYSmoothPathViewAccessibility", "RYSmoothPathView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYSmoothPathView", "terminateStroke", {"void", nullptr});
      })
      .method("terminateStroke", "void()", [](Call& c) -> Value {
        c.super();
        inklayer::announce(inklayer::localized("sketch.drawing.ended"));
        return {};
      });
}

}  // namespace
