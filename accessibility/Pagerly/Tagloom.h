#pragma once

#include "platform/axruntime/Object.h"

#include <cstdint>

// The PDF-structure library as the plug-in uses it. Handles (pages, layouts,
// tagged nodes, selections) are objects of the PDF framework; each function
// reads its answer from the handle by key with the safe readers, so a null
// or foreign handle answers 0, nil, NO or the null rectangle:
//   page handle        "layout"
//   layout             "rootTaggedNode"
//   tagged node        "type", "children", "bounds", "textRange", "string",
//                      "altText", "languageText", "listStyle",
//                      "paragraphLinks", "tableRowCount", "tableColumnCount",
//                      "tableCellRowSpan", "tableCellColumnSpan",
//                      "isImageFigure"
//   page handle        "entirePageSelection"
//   selection          "selectionsByLine", "textRange"
// Ranges are signed: location -1 means none. Main thread.
namespace pagerly {

using ax::Value;
using ax::ZRRect;

struct TaggedRange {
  int64_t location = -1;
  int64_t length = 0;
};

// The null rectangle (no bounds at all, unlike an empty one).
ZRRect nullRect();
bool isNullRect(const ZRRect& rect);

Value ZRPDFPageGetLayout(const Value& page);
Value ZRPDFLayoutGetRootTaggedNode(const Value& layout);

int64_t ZRPDFTaggedNodeGetType(const Value& node);
int64_t ZRPDFTaggedNodeGetChildCount(const Value& node);
Value ZRPDFTaggedNodeGetChildAtIndex(const Value& node, int64_t index);
ZRRect ZRPDFTaggedNodeGetBounds(const Value& node);
TaggedRange ZRPDFTaggedNodeGetTextRange(const Value& node);
Value ZRPDFTaggedNodeCreateString(const Value& node);
Value ZRPDFTaggedNodeGetAltText(const Value& node);
Value ZRPDFTaggedNodeGetLanguageText(const Value& node);
int64_t ZRPDFTaggedNodeGetListStyle(const Value& node);
Value ZRPDFTaggedNodeGetParagraphLinks(const Value& node);
int64_t ZRPDFTaggedNodeGetTableRowCount(const Value& node);
int64_t ZRPDFTaggedNodeGetTableColumnCount(const Value& node);
TaggedRange ZRPDFTaggedNodeGetTableCellRowSpan(const Value& node);
TaggedRange ZRPDFTaggedNodeGetTableCellColumnSpan(const Value& node);
bool ZRPDFTaggedNodeIsImageFigure(const Value& node);

bool IsZRPDFTaggedNodeTypeHeader(int64_t type);  // Heading and its six levels
bool IsZRPDFTaggedNodeTypeInline(int64_t type);  // Span to Annotation
bool IsZRPDFTaggedNodeTypeRuby(int64_t type);    // Ruby to Warichu punctuation

Value ZRPDFSelectionCreateForEntirePage(const Value& page);
Value ZRPDFSelectionCreateSelectionsByLine(const Value& selection);
TaggedRange ZRPDFSelectionGetTextRange(const Value& selection);

}  // namespace pagerly
