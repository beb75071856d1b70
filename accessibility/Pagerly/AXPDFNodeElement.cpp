// The base of every PDF content element: its page, the PDF view found among
// its ancestors, page-to-screen geometry and the last-leaf-of-page test; and
// the list container that groups consecutive list items. Main thread.
#include "accessibility/Pagerly/Pagerly.h"
#include "accessibility/Pagerly/Tagloom.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Finds the view lazily and remembers it. The result is stored even when it is nil, and a nil
// entry does not count as a hit, so an element asked too early searches again on the next call.
Value findPDFView(Call& c) {
  Value stored = c.selfObject()->variable("_pdfView");
  // A remembered view counts only while it sits in a window. Once it has left, the ancestors are
  // searched again and the entry is replaced.
  if (!stored.isNil() && !stored.safeValueForKey("window").isNil()) return stored;
  Value found = pagerly::ancestorOfKind(c.self(), "PDFView");
  c.selfObject()->setVariable("_pdfView", found);
  return found;
}

// Answers whether this element is the last leaf of its page. The first two refusals, no PDF view
// and not an element, are not remembered and may change later. Once the list has been examined the
// answer is fixed for the life of the element, even if the page's elements change.
Value isLastNodeInPage(Call& c) {
  Object& self = *c.selfObject();
  if (c.self().send("pdfView").isNil() || !c.self().send("isAccessibilityElement").boolValue()) return false;
  if (self.variable("_didDetermineLastNodeStatus").boolValue()) return self.variable("_isLastNodeInPage").boolValue();
  // Set while this element collects the leaves below. If the collection asks this element again,
  // it gets false here instead of starting a second collection without end.
  if (self.variable("_isGatheringLeafDescendents").boolValue()) return false;

  // Climbs past all node elements to the first container of another class. The leaf list is stored
  // on that container, so nodes under the same one share it and the tree is walked once: for
  // leaves A, B, C, only C answers true.
  Value top = c.self().send("accessibilityContainer");
  while (top.isKindOfClass("AXPDFNodeElement")) top = top.send("accessibilityContainer");
  Value leaves = _accessibilityValueForKey(top, "AXValidElements");
  if (leaves.isNil()) {
    self.setVariable("_isGatheringLeafDescendents", true);
    leaves = makeArray(pagerly::leafDescendants(top));
    self.setVariable("_isGatheringLeafDescendents", false);
    _accessibilitySetRetainedValue(top, leaves, "AXValidElements");
  }
  const auto items = arrayItems(leaves);
  const bool last = !items.empty() && items.back().isEqual(c.self());
  self.setVariable("_isLastNodeInPage", last);
  self.setVariable("_didDetermineLastNodeStatus", true);
  return last;
}

AX_PLUGIN_CLASSES(registerNodeElementBase) {
  ClassBuilder("AXPDFNodeElement", "VLAccessibilityElement")
      .weakProperty("page", "PDFPage")
      // Held weakly: the PDF view holds the page views, which hold their
      // element trees, so a strong reference would keep all of them alive.
      .weakVariable("_pdfView", "PDFView")
      .variable("_didDetermineLastNodeStatus", types::kBool)
      .variable("_isGatheringLeafDescendents", types::kBool)
      .variable("_isLastNodeInPage", types::kBool)
      .method("initWithAccessibilityContainer:withPage:", "object(object, object)",
              [](Call& c) -> Value {
                // Continues with the object the initializer returned, since an initializer may
                // answer a different one than it was sent to.
                Value self = c.self().send("initWithAccessibilityContainer:", c.arg(0));
                self.send("setPage:", c.arg(1));
                return self;
              })
      .method("pdfView", "object()", findPDFView)
      .method("pdfViewRequiresPageTurning", "bool()",
              [](Call& c) -> Value {
                Value view = c.self().send("pdfView");
                if (view.isNil()) return false;
                // A page view controller settles the question, so displayMode is not read in that
                // case.
                if (view.safeBoolForKey("isUsingPageViewController")) return true;
                const int64_t mode = view.safeIntegerForKey("displayMode");
                return mode == 0 || mode == 2;
              })
      .method("_accessibilityIncludeDuringContentReading", "bool()",
              [](Call& c) -> Value { return c.self().send("pdfViewRequiresPageTurning"); })
      .method("isLastNodeInPage", "bool()", isLastNodeInPage)
      .method("axConvertBoundsFromPageToScreenCoordinates:", "struct ZRRect(struct ZRRect)", [](Call& c) -> Value {
        // Starts as the page rectangle given by the caller. If there is no PDF view or the
        // conversion gives no rectangle, it is returned as it came, still in page coordinates.
        ZRRect rect = c.arg(0).rectValue();
        AXPerformSafeBlock([&] {
          Value view = c.self().send("pdfView");
          if (view.isNil()) return;
          // Two steps, in this order: from page space to the PDF view's space, then from the
          // view's space to the screen.
          Value converted = view.send("convertRect:fromPage:", rect, c.self().send("page"));
          if (converted.kind() != Value::Kind::Rect) return;
          rect = converted.rectValue();
          rect = vl::VLAccessibilityConvertFrameToScreenCoordinates(rect, view);
        });
        return rect;
      });

  ClassBuilder("VLZRPDFListContainerAccessibilityElement", "AXPDFNodeElement")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityContainerType", "int64()", [](Call&) -> Value { return vl::VLAccessibilityContainerTypeList; })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        const auto children = arrayItems(c.self().send("accessibilityElements"));
        // Without children there is no area to report, and the first child is needed below as the
        // start of the union. Children at (0, 0, 10, 10) and (0, 20, 10, 10) give (0, 0, 10, 30).
        if (children.empty()) return pagerly::nullRect();
        ZRRect frame = children.front().send("accessibilityFrame").rectValue();
        for (size_t i = 1; i < children.size(); ++i)
          frame = unionRect(frame, children[i].send("accessibilityFrame").rectValue());
        return frame;
      });
}

}  // namespace
