// The signature pad drawn on a platform canvas: its canvas delegate
// callbacks announce the start of drawing and keep direct-touch mode on.
// Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/Inklayer/SignaturePad.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"

namespace {

using namespace ax;

const char kDirectTouchTimer = 0;

AX_PLUGIN_CLASSES(registerInkSignatureView) {
  SafeCategoryBuilder category("RYInkSignatureViewAccessibility", "RYInkSignatureView");
  category
      .validations([](ValidationManager& m) {
        m.validateClassConformsToProtocol("RYInkSignatureView", "JXCanvasViewDelegate");
        m.validateClassHasInstanceMethod("RYInkSignatureView", "canvasViewDrawingDidChange:", {"void", "object", nullptr});
      })
      .method("canvasViewDidStartNewStroke:", "void(object)", [](Call& c) -> Value {
        // An optional delegate method that the pad may not implement.
        AXPerformSafeBlock([&] { c.super(); });
        inklayer::announce(inklayer::localized("signature.drawing.began"));
        return {};
      })
      .method("canvasViewDrawingDidChange:", "void(object)", [](Call& c) -> Value {
        c.super();
        inklayer::restartDirectTouchCountdown(c.self());
        return {};
      });
  inklayer::addSignaturePadMethods(category, &kDirectTouchTimer);
}

}  // namespace
