// The page view owns its page's element tree (structure nodes with the
// annotations placed among them), answers hit tests in it when the document
// is rendered by the extension view, finds line selections and tells list
// choices when an annotation's control goes. Main thread.
#include "accessibility/Pagerly/NodeElement.h"
#include "accessibility/Pagerly/Pagerly.h"
#include "accessibility/Pagerly/Tagloom.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

#include <deque>

namespace {

using namespace ax;

const char kPageViewElementsKey = 0;
const char kAllNodeElementsKey = 0;

Value pageOf(const Value& pageView) { return pageView.safeValueForKey("page"); }
Value pageRefOf(const Value& pageView) {
  return __VLAccessibilitySafeClass("PDFPage", pageOf(pageView)).safeValueForKey("pageRef");
}
Value pdfViewOf(const Value& pageView) { return pageOf(pageView).safeValueForKey("view"); }

Value elementTree(const Value& pageView) {
  Value tree = __VLAccessibilityGetAssociatedObject(pageView, &kPageViewElementsKey);
  if (!tree.isNil()) return tree;
  const Value root = pagerly::makeNodeElement(
      pageView, pagerly::ZRPDFLayoutGetRootTaggedNode(pagerly::ZRPDFPageGetLayout(pageRefOf(pageView))), pageOf(pageView));
  tree = makeMutableArray({root});
  AXSafeClassFromString("VLZRPDFNodeAccessibilityElement").send("buildPDFAnnotationNodes:", root);
  __VLAccessibilitySetAssociatedObject(pageView, &kPageViewElementsKey, tree);
  return tree;
}

// The leaves in breadth-first order, computed once.
std::vector<Value> allNodeElements(const Value& pageView) {
  Value stored = __VLAccessibilityGetAssociatedObject(pageView, &kAllNodeElementsKey);
  if (stored.isNil()) {
    std::deque<Value> queue;
    for (const Value& e : arrayItems(pageView.send("accessibilityElements"))) queue.push_back(e);
    std::vector<Value> leaves;
    // Bounded so that a container cycle cannot hold the main thread.
    for (size_t steps = 0; !queue.empty() && steps < 100000; ++steps) {
      const Value e = queue.front();
      queue.pop_front();
      if (e.send("isAccessibilityElement").boolValue()) leaves.push_back(e);
      else
        for (const Value& child : arrayItems(e.send("accessibilityElements"))) queue.push_back(child);
    }
    stored = makeArray(leaves);
    __VLAccessibilitySetAssociatedObject(pageView, &kAllNodeElementsKey, stored);
  }
  return arrayItems(stored);
}

Value lineSelections(const Value& pageView) {
  Value lines = _accessibilityValueForKey(pageView, "lineSelections");
  if (lines.isNil()) {
    const Value page = pagerly::ZRPDFSelectionCreateForEntirePage(pageRefOf(pageView));
    lines = pagerly::ZRPDFSelectionCreateSelectionsByLine(page);
    _accessibilitySetRetainedValue(pageView, lines, "lineSelections");
  }
  return lines;
}

}  // namespace

namespace pagerly {

bool isUsingPDFExtensionView(const Value& pdfView) {
  return pdfView.safeValueForKey("renderingProperties").safeBoolForKey("isUsingPDFExtensionView");
}

}  // namespace pagerly

namespace {

AX_PLUGIN_CLASSES(registerPageView) {
  SafeCategoryBuilder("PDFPageViewAccessibility", "PDFPageView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("PDFView", "convertPoint: toPage:", {"struct ZRPoint", "struct ZRPoint", "object", nullptr});
        m.validateClassHasInstanceMethod("PDFView", "convertRect: fromPage:", {"struct ZRRect", "struct ZRRect", "object", nullptr});
        m.validateClassHasInstanceMethod("PDFPageView", "setNeedsTilesUpdate", {"void", nullptr});
        m.validateClassHasInstanceMethod("PDFPageView", "page", {"object", nullptr});
        m.validateClassHasInstanceMethod("PDFPage", "view", {"object", nullptr});
        m.validateClassHasInstanceMethod("PDFAnnotation", "control", {"object", nullptr});
        m.validateClassHasInstanceMethod("PDFPageView", "removeControlForAnnotation:", {"void", "object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityElements", "object()", [](Call& c) -> Value { return elementTree(c.self()); })
      .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)",
              [](Call& c) -> Value {
                if (!pagerly::isUsingPDFExtensionView(pdfViewOf(c.self()))) return c.super();
                const ZRPoint p = c.arg(0).pointValue();
                for (const Value& leaf : allNodeElements(c.self()))
                  if (pagerly::rectContainsPoint(leaf.send("accessibilityFrame").rectValue(), p)) return leaf;
                return {};
              })
      .method("_accessibilityIsFrameOutOfBounds", "bool()",
              [](Call& c) -> Value {
                if (pagerly::isUsingPDFExtensionView(pdfViewOf(c.self()))) return false;
                return c.super();
              })
      .method("_lineSelectionForSelection:", "object(object)",
              [](Call& c) -> Value {
                const pagerly::TaggedRange wanted = pagerly::ZRPDFSelectionGetTextRange(c.arg(0));
                for (const Value& line : arrayItems(lineSelections(c.self()))) {
                  const pagerly::TaggedRange r = pagerly::ZRPDFSelectionGetTextRange(line);
                  if (r.location == wanted.location && r.length == wanted.length) return line;
                }
                return {};
              })
      .method("removeControlForAnnotation:", "void(object)", [](Call& c) -> Value {
        c.super();
        QNNotificationCenter::defaultCenter().postNotificationName(AXPDFRemoveFromSuperviewNotification, Value());
        return {};
      });
}

}  // namespace
