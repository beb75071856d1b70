// The signature pad drawn from raw touches: a touch beginning announces the
// start of drawing, moving touches keep direct-touch mode on. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/Inklayer/SignaturePad.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const char kDirectTouchTimer = 0;

AX_PLUGIN_CLASSES(registerSignatureView) {
  SafeCategoryBuilder category("RYSignatureViewAccessibility", "RYSignatureView");
  category
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYSignatureView", "touchesBegan: withEvent:", {"void", "object", "object", nullptr});
        m.validateClassHasInstanceMethod("RYSignatureView", "touchesMoved: withEvent:", {"void", "object", "object", nullptr});
      })
      .method("touchesBegan:withEvent:", "void(object, object)", [](Call& c) -> Value {
        c.super();
        inklayer::announce(inklayer::localized("signature.drawing.began"));
        return {};
      })
      .method("touchesMoved:withEvent:", "void(object, object)", [](Call& c) -> Value {
        c.super();
        inklayer::restartDirectTouchCountdown(c.self());
        return {};
      });
  inklayer::addSignaturePadMethods(category, &kDirectTouchTimer);
}

}  // namespace
