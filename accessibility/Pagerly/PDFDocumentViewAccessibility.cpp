// The document view forwards hit tests into its page views when the
// document is rendered by the extension view, and tells the structure
// elements when visibility changes. Main thread.
#include "accessibility/Pagerly/Pagerly.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

Value hitTest(Call& c) {
  const Value pdfView = c.self().safeValueForKey("_private").safeValueForKey("pdfView");
  if (!pagerly::isUsingPDFExtensionView(pdfView)) return c.super();
  const double zoom = pdfView.safeDoubleForKey("extensionViewZoomScale");
  // Without a zoom scale no point of the extension's content can be found.
  if (!(zoom > 0)) return {};
  const ZRRect bounds = pdfView.safeZRRectForKey("extensionViewBoundsInDocument");
  const ZRPoint p = c.arg(0).pointValue();
  const ZRPoint inDocument{p.x / zoom + bounds.origin.x, p.y / zoom + bounds.origin.y};
  const Value view = __VLAccessibilityCastAsClass("VLView", c.self());
  if (view.isNil()) return {};
  for (const Value& subview : arrayItems(view.send("subviews"))) {
    const Value local = pagerly::safeSend(subview, "convertPoint:fromView:", {inDocument, view});
    if (pagerly::safeSend(subview, "pointInside:withEvent:", {local, c.arg(1)}).boolValue())
      return pagerly::safeSend(subview, "_accessibilityHitTest:withEvent:", {inDocument, c.arg(1)});
  }
  return {};
}

Value postVisibilityUpdated(Call& c) {
  c.super();
  QNNotificationCenter::defaultCenter().postNotificationName(AXPDFVisibiltyUpdatedNotification, Value());
  return {};
}

AX_PLUGIN_CLASSES(registerDocumentView) {
  SafeCategoryBuilder("PDFDocumentViewAccessibility", "PDFDocumentView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("PDFDocumentView", "_private", "PDFDocumentViewPrivate");
        m.validateClassHasInstanceVariable("PDFDocumentViewPrivate", "pdfView", "PDFView");
        m.validateClassHasInstanceMethod("PDFView", "extensionViewZoomScale", {"double", nullptr});
        m.validateClassHasInstanceMethod("PDFView", "extensionViewBoundsInDocument", {"struct ZRRect", nullptr});
        m.validateClassHasInstanceMethod("PDFView", "renderingProperties", {"object", nullptr});
        m.validateClassHasInstanceMethod("PDFRenderingProperties", "isUsingPDFExtensionView", {"bool", nullptr});
        m.validateClassHasInstanceMethod("PDFDocumentView", "updateVisibility", {"void", nullptr});
        m.validateClassHasInstanceMethod("PDFDocumentView", "layoutDocumentView", {"void", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)", hitTest)
      .method("updateVisibility", "void()", postVisibilityUpdated)
      .method("layoutDocumentView", "void()", postVisibilityUpdated);
}

}  // namespace
