/*
 * Small helpers that the elements build on: super calls with a fallback, guarded sends, walks
 * through the accessibility tree, and geometry and text utilities. The upward walk goes one parent
 * at a time and stops at the first class match or at the end of the chain. The downward walk
 * gathers leaves in the order their containers list them, and a separate sort can then put them in
 * screen order. Nothing here keeps state between calls.
 */
#include "accessibility/Pagerly/Pagerly.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Strings.h"

#include <algorithm>

const char* const AXPDFVisibiltyUpdatedNotification = "AXPDFVisibiltyUpdatedNotification";
const char* const AXPDFRemoveFromSuperviewNotification = "AXPDFRemoveFromSuperviewNotification";

namespace pagerly {

std::string localizedFormat(std::string_view key, const std::vector<Value>& arguments) {
  return ax::localizedStringWithFormat(localized(key).stringOr(), arguments);
}

Value superOr(ax::Call& c, const Value& fallback) {
  try {
    // A missing super implementation becomes the fallback; other exceptions still reach the
    // caller.
    return c.super();
  } catch (const ax::UnrecognizedSelector&) {
    return fallback;
  }
}

Value safeSend(const Value& receiver, std::string_view selector, const ax::Args& args) {
  Value result;
  ax::AXPerformSafeBlock([&] { result = receiver.sendv(selector, args); });
  return result;
}

Value accessibilityParent(const Value& object) {
  if (object.isNil()) return {};
  Value parent = object.send("accessibilityContainer");
  // The view hierarchy is consulted when there is no accessibility container, so a walk can leave
  // the elements and go on through views.
  if (parent.isNil() && object.respondsToSelector("superview")) parent = object.send("superview");
  return parent;
}

Value ancestorOfKind(const Value& object, std::string_view className) {
  for (Value v = accessibilityParent(object); !v.isNil(); v = accessibilityParent(v))
    if (v.isKindOfClass(className)) return v;
  return {};
}

namespace {

void collectLeaves(const Value& container, std::vector<Value>& out, int depth) {
  if (depth > 64) return;  // a cycle among containers stops here
  for (const Value& e : ax::arrayItems(container.send("accessibilityElements"))) {
    // An accessible element counts as a leaf even if it has elements of its own; those are not
    // looked at.
    if (e.send("isAccessibilityElement").boolValue()) out.push_back(e);
    else collectLeaves(e, out, depth + 1);
  }
}

}  // namespace

std::vector<Value> leafDescendants(const Value& container) {
  std::vector<Value> out;
  collectLeaves(container, out, 0);
  return out;
}

std::vector<Value> sortedByGeometry(std::vector<Value> elements) {
  std::vector<std::pair<ax::ZRRect, Value>> keyed;
  // The move is just a cast here: the element is moved when the pair is built, after its frame has
  // been read.
  for (Value& e : elements) keyed.emplace_back(e.send("accessibilityFrame").rectValue(), std::move(e));
  // Top to bottom, then left to right; equal origins keep their incoming order. Tops of 50 and
  // 50.5 are different rows, whatever their x.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first.minY() != b.first.minY()) return a.first.minY() < b.first.minY();
    return a.first.minX() < b.first.minX();
  });
  std::vector<Value> out;
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

bool rectContainsPoint(const ax::ZRRect& r, const ax::ZRPoint& p) {
  // The right and bottom edges are outside, so a point on the border of two touching rectangles
  // belongs to one of them.
  return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

std::string trimmed(std::string_view text) {
  const char* ws = " \t\n\r\f\v";
  const size_t begin = text.find_first_not_of(ws);
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(ws);
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace pagerly
