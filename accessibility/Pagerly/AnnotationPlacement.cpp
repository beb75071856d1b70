// Places each annotation of a page in the page's element tree next to the
// text line nearest to it, so that reading order passes the annotation where
// it sits on the page. Runs once per page tree, on the main thread.
#include "accessibility/Pagerly/NodeElement.h"
#include "accessibility/Pagerly/Pagerly.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"

#include <cmath>
#include <limits>

namespace pagerly {

namespace {

using namespace ax;

// Best candidate so far. The distance starts at the largest double, so the first scored line is
// accepted. Parent and sibling are set together, and the sibling is a direct child of the parent.
struct Closest {
  double distance = std::numeric_limits<double>::max();
  Value parent;
  Value sibling;
};

// The reference points of the annotation A and the line L, or false when
// the pair is not scored.
bool referencePoints(const ZRRect& a, const ZRRect& l, ZRPoint& pa, ZRPoint& pl) {
  const auto midY = [](const ZRRect& r) { return r.minY() + r.size.height / 2; };
  const auto midX = [](const ZRRect& r) { return r.minX() + r.size.width / 2; };
  // The vertical ranges must truly overlap; the comparisons are strict, so rectangles that just
  // touch go to the second case below.
  if (l.minY() < a.maxY() && a.minY() < l.maxY()) {
    // The line ends left of the annotation, so the gap between the facing edges counts. Annotation
    // (100, 50, 20, 10) and line (0, 48, 90, 12) give the points (100, 55) and (90, 54), a
    // distance of 10 + 1 = 11.
    if (l.maxX() < a.minX()) {
      pa = {a.minX(), midY(a)};
      pl = {l.maxX(), midY(l)};
      return true;
    }
    if (a.minX() < l.minX()) {
      pa = {midX(a), midY(a)};
      pl = {midX(l), midY(l)};
      return true;
    }
    return false;
  }
  if (l.minX() < a.maxX()) {
    // Without vertical overlap, both edges of one rectangle must lie before those of the other.
    // Left edges and middle heights are then compared, so a line with the same indent scores
    // better than a shifted one at the same height.
    const bool above = l.minY() < a.minY() && l.maxY() < a.maxY();
    const bool below = a.minY() < l.minY() && a.maxY() < l.maxY();
    if (above || below) {
      pa = {a.minX(), midY(a)};
      pl = {l.minX(), midY(l)};
      return true;
    }
  }
  return false;
}

// Searches the tree depth first and stops below 64 levels. The comparison is strict, so of two
// equally near lines the one met first stays.
void findClosestLine(const ZRRect& a, const Value& element, Closest& best, int depth = 0) {
  if (depth > 64) return;
  for (const Value& child : arrayItems(element.send("accessibilityElements"))) {
    if (isValidTextFieldElement(child)) {
      ZRPoint pa, pl;
      // The points are uninitialized until referencePoints returns true, so that call has to stay
      // first in the condition.
      if (referencePoints(a, child.send("accessibilityFrame").rectValue(), pa, pl) && pa.x != -1) {
        const double distance = std::fabs(pa.x - pl.x) + std::fabs(pa.y - pl.y);
        if (distance > 0 && distance < best.distance) {
          best.distance = distance;
          best.parent = element;
          best.sibling = child;
        }
      }
    }
    findClosestLine(a, child, best, depth + 1);
  }
}

// Writes the index only on a hit; after a miss it keeps its old value, and the caller must look at
// the result first.
bool contains(const std::vector<Value>& items, const Value& v, size_t& index) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].isEqual(v)) {
      index = i;
      return true;
    }
  return false;
}

// Places one annotation, and does nothing if it belongs to another page or if no line was scored.
// The new list is written back to the tree, so the next annotation's search already sees this one.
void addAnnotation(const Value& annotation, const Value& root) {
  const Value page = root.send("page");
  if (page.isNil() || !annotation.safeValueForKey("page").isEqual(page)) return;
  ZRRect a = annotation.safeZRRectForKey("bounds");
  AXPerformSafeBlock([&] {
    const Value converted = root.send("pdfView").send("convertRect:fromPage:", a, page);
    if (converted.kind() == Value::Kind::Rect) a = converted.rectValue();
  });
  Closest best;
  findClosestLine(a, root, best);
  if (best.parent.isNil() || best.sibling.isNil()) return;

  Value target, reference;
  // A line inside a paragraph would put the annotation in the middle of the paragraph's text. The
  // paragraph itself becomes the reference then, and the annotation goes beside it in the
  // paragraph's container.
  const bool intoParagraph = isValidTextFieldElement(best.parent);
  if (intoParagraph) {
    target = best.parent.send("accessibilityContainer");
    reference = best.parent;
  } else {
    target = best.parent;
    reference = best.sibling;
  }
  if (target.isNil()) return;

  // The target must be settled by now, because it becomes the container of the new element.
  Value element = alloc("PDFAnnotationAccessibilityElement").send("initWithPage:annotation:withParent:", page, annotation, target);
  std::vector<Value> copy = arrayItems(target.send("accessibilityElements"));
  size_t index = 0;
  bool found = contains(copy, reference, index);
  if (!found && !intoParagraph) {
    // The sibling may not be in the list itself, so its containers are tried from the inside out
    // until one of them is.
    for (Value v = reference.send("accessibilityContainer"); !v.isNil() && !found; v = v.send("accessibilityContainer"))
      found = contains(copy, v, index);
  }
  // Right after the reference: a reference at index 2 puts the element at index 3. The sort below
  // covers the whole list and may still move it.
  if (found) copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(index) + 1, element);

  const Value sorted = makeMutableArray(sortedByGeometry(std::move(copy)));
  // A node element keeps its children in this variable as well, so both places must get the same
  // array.
  if (isNodeElement(target)) target.object()->setVariable("_cachedAXElements", sorted);
  target.send("setAccessibilityElements:", sorted);
}

AX_PLUGIN_CLASSES(registerAnnotationPlacement) {
  ClassBuilder("VLZRPDFNodeAccessibilityElement", "AXPDFNodeElement")
      .classMethod("buildPDFAnnotationNodes:", "void(object)",
                   [](Call& c) -> Value {
                     const Value root = c.arg(0);
                     for (const Value& annotation : arrayItems(root.send("page").safeArrayForKey("annotations")))
                       addAnnotation(annotation, root);
                     return {};
                   })
      .classMethod("_addPDFAnnotation:toPDFAccessibilityNode:", "void(object, object)",
                   [](Call& c) -> Value {
                     addAnnotation(c.arg(0), c.arg(1));
                     return {};
                   })
      // The search as a dictionary: "distance" (the best so far, given and
      // answered), "parent" and "sibling" (nil when nothing scored better).
      .classMethod("_findClosestLineNodeForBounds:withRootNode:withDistanceBetterThan:parentFound:siblingFound:",
                   "object(struct ZRRect, object, double, object, object)", [](Call& c) -> Value {
                     // The caller's distance is the bar to beat: a line at exactly that distance
                     // is not reported. The last two arguments are not read; the dictionary
                     // carries the parent and the sibling.
                     Closest best;
                     best.distance = c.arg(2).doubleValue();
                     findClosestLine(c.arg(0).rectValue(), c.arg(1), best);
                     return makeDictionary({{"distance", best.distance}, {"parent", best.parent}, {"sibling", best.sibling}});
                   });
}

}  // namespace

}  // namespace pagerly
