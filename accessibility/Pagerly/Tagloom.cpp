/*
 * Reads PDF structure data out of framework objects by key and turns it into plain numbers, signed
 * ranges, rectangles and values. Each reader goes back to the handle, so nothing is cached here
 * and callers that need speed keep their own results. Ranges pass through one converter that folds
 * missing and out-of-range locations into -1. Node types are plain integers grouped in blocks,
 * which the type tests at the end check by their bounds.
 */
#include "accessibility/Pagerly/Tagloom.h"

#include "platform/axruntime/Basekit.h"

#include <limits>

namespace pagerly {

namespace {

TaggedRange rangeFor(const Value& handle, std::string_view key) {
  const Value v = handle.safeValueForKey(key);
  // A missing value or one of another kind gives the default range, location -1 and length 0.
  if (v.kind() != Value::Kind::Range) return {};
  const ax::QNRange r = v.rangeValue();
  // A location past the signed range stands for none (-1 boxed unsigned).
  if (r.location > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return {-1, 0};
  return {static_cast<int64_t>(r.location), static_cast<int64_t>(r.length)};
}

}  // namespace

ZRRect nullRect() {
  const double inf = std::numeric_limits<double>::infinity();
  // The infinite origin is the mark, not the zero size: a rectangle at 0, 0 with no size is empty
  // but still has a place.
  return {{inf, inf}, {0, 0}};
}

bool isNullRect(const ZRRect& rect) {
  // One infinite coordinate is enough.
  return rect.origin.x == std::numeric_limits<double>::infinity() ||
         rect.origin.y == std::numeric_limits<double>::infinity();
}

Value ZRPDFPageGetLayout(const Value& page) { return page.safeValueForKey("layout"); }
Value ZRPDFLayoutGetRootTaggedNode(const Value& layout) { return layout.safeValueForKey("rootTaggedNode"); }

int64_t ZRPDFTaggedNodeGetType(const Value& node) { return node.safeIntegerForKey("type"); }

int64_t ZRPDFTaggedNodeGetChildCount(const Value& node) {
  return static_cast<int64_t>(ax::arrayItems(node.safeArrayForKey("children")).size());
}

// Reads the whole child array again at each call, so a loop over n children that also asks for the
// count reads it n + 1 times.
Value ZRPDFTaggedNodeGetChildAtIndex(const Value& node, int64_t index) {
  const auto children = ax::arrayItems(node.safeArrayForKey("children"));
  if (index < 0 || index >= static_cast<int64_t>(children.size())) return {};
  return children[static_cast<size_t>(index)];
}

ZRRect ZRPDFTaggedNodeGetBounds(const Value& node) {
  const Value v = node.safeValueForKey("bounds");
  // Missing bounds must not become a zero rectangle, since callers use the null one to tell that a
  // node has no place on the page.
  return v.kind() == Value::Kind::Rect ? v.rectValue() : nullRect();
}

TaggedRange ZRPDFTaggedNodeGetTextRange(const Value& node) { return rangeFor(node, "textRange"); }
Value ZRPDFTaggedNodeCreateString(const Value& node) { return node.safeStringForKey("string"); }
Value ZRPDFTaggedNodeGetAltText(const Value& node) { return node.safeStringForKey("altText"); }
Value ZRPDFTaggedNodeGetLanguageText(const Value& node) { return node.safeStringForKey("languageText"); }
int64_t ZRPDFTaggedNodeGetListStyle(const Value& node) { return node.safeIntegerForKey("listStyle"); }
Value ZRPDFTaggedNodeGetParagraphLinks(const Value& node) { return node.safeArrayForKey("paragraphLinks"); }
int64_t ZRPDFTaggedNodeGetTableRowCount(const Value& node) { return node.safeIntegerForKey("tableRowCount"); }
int64_t ZRPDFTaggedNodeGetTableColumnCount(const Value& node) { return node.safeIntegerForKey("tableColumnCount"); }
TaggedRange ZRPDFTaggedNodeGetTableCellRowSpan(const Value& node) { return rangeFor(node, "tableCellRowSpan"); }
TaggedRange ZRPDFTaggedNodeGetTableCellColumnSpan(const Value& node) { return rangeFor(node, "tableCellColumnSpan"); }
bool ZRPDFTaggedNodeIsImageFigure(const Value& node) { return node.safeBoolForKey("isImageFigure"); }

// 200, the plain paragraph, lies just outside this block, so callers test it separately.
bool IsZRPDFTaggedNodeTypeHeader(int64_t type) { return type >= 201 && type <= 207; }
// 507 is included; callers that treat annotations differently exclude it themselves.
bool IsZRPDFTaggedNodeTypeInline(int64_t type) { return type >= 500 && type <= 507; }
bool IsZRPDFTaggedNodeTypeRuby(int64_t type) { return type >= 600 && type <= 606; }

Value ZRPDFSelectionCreateForEntirePage(const Value& page) { return page.safeValueForKey("entirePageSelection"); }
Value ZRPDFSelectionCreateSelectionsByLine(const Value& selection) { return selection.safeArrayForKey("selectionsByLine"); }
TaggedRange ZRPDFSelectionGetTextRange(const Value& selection) { return rangeFor(selection, "textRange"); }

}  // namespace pagerly
