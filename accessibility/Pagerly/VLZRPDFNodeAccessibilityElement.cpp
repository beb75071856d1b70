// One element per node of a page's tagged structure tree: children built
// lazily, label, traits, frame, language, heading level, container type,
// identification, table navigation and the links rotor. Main thread; the
// visibility notification arrives on the main thread too.
#include "accessibility/Pagerly/NodeElement.h"
#include "accessibility/Pagerly/Pagerly.h"
#include "accessibility/Pagerly/Tagloom.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <algorithm>
#include <map>

namespace pagerly {

using namespace ax;

const char* const kTokenOverrideLanguage = "VLAccessibilityTokenOverrideLanguage";
const char* const kTokenLink = "VLAccessibilityTokenLink";
const char* const kTokenListItemLabel = "VLAccessibilityTokenListItemLabel";
const char* const kTokenListItemIdentifier = "VLAccessibilityTokenListItemIdentifier";

namespace {

// Location given out when a node has no range. The signed -1 used by TaggedRange can't be passed
// on, because a QNRange is unsigned and would turn it into 18446744073709551615.
constexpr int64_t kNotFound32 = 2147483647;
// Its address is the key of the associated rotor; the value is not used.
const char kRotorKey = 0;

// Built once, on the first call. A type that is not in the table gets the paragraph identification
// from the method that looks it up.
const std::map<int64_t, const char*>& identifications() {
  static const std::map<int64_t, const char*> table = {
      {1, "AX_Tagged_Node_Word"}, {100, "AX_Tagged_Node_Document"}, {101, "AX_Tagged_Node_Part"},
      {102, "AX_Tagged_Node_Art"}, {103, "AX_Tagged_Node_Sect"}, {104, "AX_Tagged_Node_Div"},
      {105, "AX_Tagged_Node_BlockQuote"}, {106, "AX_Tagged_Node_Captioh"},
      {107, "AX_Tagged_Node_Table_of_Contents"}, {108, "AX_Tagged_Node_Table_of_Contents_Item"},
      {109, "AX_Tagged_Node_Index"}, {110, "AX_Tagged_Node_NonStruct"}, {111, "AX_Tagged_Node_Private"},
      {200, "AX_Tagged_Node_Paragraph"}, {201, "AX_Tagged_Node_Heading"},
      {202, "AX_Tagged_Node_Heading_Level_1"}, {203, "AX_Tagged_Node_Heading_Level_2"},
      {204, "AX_Tagged_Node_Heading_Level_3"}, {205, "AX_Tagged_Node_Heading_Level_4"},
      {206, "AX_Tagged_Node_Heading_Level_5"}, {207, "AX_Tagged_Node_Heading_Level_6"},
      {300, "AX_Tagged_Node_List_Container"}, {301, "AX_Tagged_Node_List_Item"},
      {302, "AX_Tagged_Node_List_Item_Label"}, {303, "AX_Tagged_Node_List_Item_Body"},
      {400, "AX_Tagged_Node_Table"}, {401, "AX_Tagged_Node_Table_Row"},
      {402, "AX_Tagged_Node_Table_Header_Cell"}, {403, "AX_Tagged_Node_Table_Data_Cell"},
      {404, "AX_Tagged_Node_Table_Header"}, {405, "AX_Tagged_Node_Table_Body"},
      {406, "AX_Tagged_Node_Table_Footer"}, {500, "AX_Tagged_Node_Span"}, {501, "AX_Tagged_Node_Quote"},
      {502, "AX_Tagged_Node_Note"}, {503, "AX_Tagged_Node_Reference"}, {504, "AX_Tagged_Node_BibEntry"},
      {505, "AX_Tagged_Node_Code"}, {506, "AX_Tagged_Node_Link"}, {507, "AX_Tagged_Node_Annotation"},
      {600, "AX_Tagged_Node_Ruby"}, {601, "AX_Tagged_Node_Ruby_B"}, {602, "AX_Tagged_Node_Ruby_T"},
      {603, "AX_Tagged_Node_Ruby_Punctuation"}, {604, "AX_Tagged_Node_Warichu"},
      {605, "AX_Tagged_Node_Warichu_T"}, {606, "AX_Tagged_Node_Warichu_Punctuation"},
      {700, "AX_Tagged_Node_Figure"}, {701, "AX_Tagged_Node_Formula"}, {702, "AX_Tagged_Node_Form"},
  };
  return table;
}

// Dereferences without a check, so the value must hold an object.
Object& obj(const Value& e) { return *e.object(); }
Value cached(const Value& e, std::string_view variable) { return obj(e).variable(variable); }

std::vector<Value> children(const Value& e) { return arrayItems(e.send("accessibilityElements")); }

// Depth-first over the descendants (the element excluded), passing through
// list containers; the visitor answers false to stop.
bool visitDescendants(const Value& e, const std::function<bool(const Value&)>& visit, int depth = 0) {
  // Too deep a branch is skipped rather than ending the search: true lets the walk go on with the
  // siblings.
  if (depth > 64) return true;
  for (const Value& child : children(e)) {
    // The child is visited before its own descendants, so results come in reading order of the
    // tree. A false answer unwinds through all levels at once.
    if (isNodeElement(child) && !visit(child)) return false;
    if (child.isKindOfClass("AXPDFNodeElement") && !visitDescendants(child, visit, depth + 1)) return false;
  }
  return true;
}

std::vector<Value> descendantsOfType(const Value& e, int64_t type, bool onlyAccessible = false) {
  std::vector<Value> out;
  visitDescendants(e, [&](const Value& d) {
    // The accessibility filter drops the element itself but not its branch, so an accessible match
    // below an inaccessible one is still found.
    if (nodeType(d) == type && (!onlyAccessible || d.send("isAccessibilityElement").boolValue())) out.push_back(d);
    return true;
  });
  return out;
}

// An array cached in an instance variable, built on first use.
std::vector<Value> cachedArray(const Value& e, std::string_view variable, const std::function<std::vector<Value>()>& build) {
  Value v = cached(e, variable);
  // Nil means not built yet. A build that finds nothing stores an empty array, so a node without
  // matches is not searched again.
  if (v.isNil()) {
    v = makeMutableArray(build());
    obj(e).setVariable(variable, v);
  }
  return arrayItems(v);
}

std::vector<Value> captionChildren(const Value& e) {
  return cachedArray(e, "_cachedAXCaptionChildrenNodesOfFigureNode", [&] {
    std::vector<Value> out;
    // Looks at direct children; a caption deeper in the figure does not count towards the figure's
    // label.
    for (const Value& c : children(e))
      if (isNodeElement(c) && nodeType(c) == 106) out.push_back(c);
    return out;
  });
}

// Holds the figures that were accessible when first asked. Both the label and the traits of a cell
// use this list, so they agree on whether the cell has an image.
std::vector<Value> figureDescendants(const Value& e) {
  return cachedArray(e, "_cachedAXFigureChildrenNodesOfTableCellNode",
                     [&] { return descendantsOfType(e, 700, true); });
}

std::vector<Value> linkNodeDescendants(const Value& e) {
  // A link is its own only result; caching it in itself would keep it alive.
  if (nodeType(e) == 506) return {e};
  // The search stops at the first link on each branch, so a link inside a link is not listed.
  // Nodes passed on the way down cache their own lists too, which makes a later question to one of
  // them cheap.
  return cachedArray(e, "_cachedAXPDFLinkNodes", [&] {
    std::vector<Value> out;
    for (const Value& c : children(e)) {
      if (isNodeElement(c)) {
        for (const Value& l : linkNodeDescendants(c)) out.push_back(l);
      } else if (c.isKindOfClass("VLZRPDFListContainerAccessibilityElement")) {
        // A list container is not a node element and has no cache variable of this class, so its
        // items are asked one by one.
        for (const Value& item : children(c))
          if (isNodeElement(item))
            for (const Value& l : linkNodeDescendants(item)) out.push_back(l);
      }
    }
    return out;
  });
}

std::string labelText(const Value& e) { return plainText(e.send("accessibilityLabel")); }

std::vector<Value> paragraphLinks(const Value& e) {
  return cachedArray(e, "_cachedAXPDFOtherLinks", [&] {
    std::vector<Value> out;
    const Value n = nodeOf(e);
    if (nodeType(e) == 506) return out;
    const auto entries = arrayItems(ZRPDFTaggedNodeGetParagraphLinks(n));
    if (entries.empty()) return out;
    // Asking for the label is possible here because nodeString reads the cached link list and does
    // not build it; building it would lead back to this function.
    const std::string label = labelText(e);
    for (const Value& entry : entries) {
      Value link = alloc("VLAccessibilityLinkSubelement").send("initWithAccessibilityContainer:", e);
      const int64_t length = entry.safeIntForKey("RangeLength");
      const int64_t location = entry.safeIntForKey("RangeLocation");
      // A negative location or one past the label names no text of it.
      if (length != 0 && location >= 0 && length > 0 &&
          static_cast<uint64_t>(location + length) <= label.size()) {
        // With the label "See page 4", 10 characters long, location 4 and length 6 give "page 4".
        // Location 6 and length 6 would end at 12, past the label, so the link is kept but gets
        // neither label nor identifier here.
        link.send("setAccessibilityLabel:",
                  label.substr(static_cast<size_t>(location), static_cast<size_t>(length)));
        link.send("setAccessibilityIdentifier:", entry.safeStringForKey("URI"));
      }
      // Negative numbers are raised to 0 first, as the range fields are unsigned.
      link.send("setRange:", QNRange{static_cast<uint64_t>(std::max<int64_t>(location, 0)),
                                     static_cast<uint64_t>(std::max<int64_t>(length, 0))});
      const Value r = entry.safeDictionaryForKey("Rect");
      const ZRRect pageRect = makeRect(r.safeFloatForKey("X"), r.safeFloatForKey("Y"), r.safeFloatForKey("Width"),
                                         r.safeFloatForKey("Height"));
      // Converted once, while the link is built, so the frame is a screen position of that moment.
      // This is why the visibility notification clears this cache.
      const ZRRect frame = e.send("axConvertBoundsFromPageToScreenCoordinates:", pageRect).rectValue();
      // The block captures the rectangle by value and not the element, so it adds no reference
      // back to it.
      link.send("_setAccessibilityFrameBlock:", makeBlock([frame](const Args&) -> Value { return frame; }));
      out.push_back(link);
    }
    return out;
  });
}

// Tells whether the element as a whole is one link. A paragraph "Contact us" whose single link
// reads "Contact us " matches after trimming; "See page 4" with the link "page 4" does not. The
// traits use the answer to mark the element as a link, and accessibilityLinks uses it to offer no
// separate links.
bool hasExactlyOneLink(const Value& e) {
  if (nodeType(e) == 506) return true;
  const std::string own = trimmed(labelText(e));
  const auto nodes = linkNodeDescendants(e);
  if (nodes.size() == 1 && trimmed(labelText(nodes[0])) == own) return true;
  // Reached also when a single link node was found but its text differs from the element's, so a
  // paragraph link can still match.
  const auto others = paragraphLinks(e);
  return others.size() == 1 && trimmed(labelText(others[0])) == own;
}

Value accessibilityLinks(const Value& e) {
  Value links = cached(e, "_cachedAXPDFLinks");
  if (!links.isNil()) return links;
  // This nil is not stored, so the conditions are tested again at the next call; the list below is
  // stored even when empty.
  if (!e.send("isAccessibilityElement").boolValue() || hasExactlyOneLink(e)) return {};
  std::vector<Value> items = linkNodeDescendants(e);
  for (const Value& l : paragraphLinks(e)) {
    // Paragraph links get the link trait added to the traits they have. Link nodes need no such
    // step, because their own traits method sets it for type 506.
    l.send("setAccessibilityTraits:", l.send("accessibilityTraits").unsignedValue() | vl::VLAccessibilityTraitLink);
    items.push_back(l);
  }
  // Link nodes come first and paragraph links after them, and the rotor steps through them in this
  // order.
  links = makeMutableArray(items);
  obj(e).setVariable("_cachedAXPDFLinks", links);
  return links;
}

// The node string: the node's text with the element's language and link
// tokens.
Value nodeString(const Value& e, const Value& n) {
  // Text and text range come from n, language and links from e. The two differ when a caller asks
  // an element for the attributed label of another node.
  const Value text = ZRPDFTaggedNodeCreateString(n);
  if (!text.string()) return {};
  auto string = AXAttributedString::make(*text.string());
  const Value language = e.send("accessibilityLanguage");
  if (!language.isEmptyString()) {
    TaggedRange r = ZRPDFTaggedNodeGetTextRange(n);
    // Replaced before the cast below, which would make -1 the largest unsigned number.
    if (r.location == -1) r.location = kNotFound32;
    string->setAttribute(kTokenOverrideLanguage, language,
                         {static_cast<uint64_t>(r.location), static_cast<uint64_t>(std::max<int64_t>(r.length, 0))});
  }
  // Takes the list as it stands in the cache instead of calling accessibilityLinks. That function
  // compares labels, and labels come from here, so the call would never end. As a result, link
  // tokens appear once the list has been built by someone else.
  for (const Value& link : arrayItems(cached(e, "_cachedAXPDFLinks"))) {
    QNRange range;
    if (isNodeElement(link)) {
      const TaggedRange r = ZRPDFTaggedNodeGetTextRange(nodeOf(link));
      range = {static_cast<uint64_t>(r.location < 0 ? kNotFound32 : r.location),
               static_cast<uint64_t>(std::max<int64_t>(r.length, 0))};
    } else {
      // Link subelements carry the range that paragraphLinks gave them; they have no node to ask.
      range = link.send("range").rangeValue();
    }
    string->setAttribute(kTokenLink, true, range);
  }
  return string;
}

Value nodeString(const Value& e) { return nodeString(e, nodeOf(e)); }

// For a bulleted item, cuts the label's characters off the front of the text and passes the
// localized word for a bullet as a token instead. With the text "- Milk" and a label length of 2,
// the result is "Milk" with the tokens. In the other cases the item's full string is returned.
Value listItemLabel(const Value& e) {
  const Value string = nodeString(e);
  for (const Value& child : children(e)) {
    if (!isNodeElement(child) || nodeType(child) != 302) continue;
    // The style is read from the item, not from its label child. Leaving the loop here, as at the
    // other breaks, leads to the unchanged string.
    if (ZRPDFTaggedNodeGetListStyle(nodeOf(e)) != 257) break;
    const Value word = localized("bullet");
    if (word.isEmptyString()) break;
    const std::string text = plainText(string);
    const int64_t labelLength = ZRPDFTaggedNodeGetTextRange(nodeOf(child)).length;
    // A label longer than the item leaves the item's text as it is.
    if (labelLength < 0 || static_cast<uint64_t>(labelLength) > text.size()) break;
    // A new string made from plain text; the two tokens set below are the ones it carries.
    auto rest = AXAttributedString::make(text.substr(static_cast<size_t>(labelLength)));
    rest->setAttribute(kTokenListItemLabel, word);
    // The number is the child index that buildChildren stored on the item, counted from 0.
    rest->setAttribute(kTokenListItemIdentifier, obj(e).variable("_listItemNumber"));
    return rest;
  }
  return string;
}

// Picks the text by node type. List items, cells, contents tables and figures have rules of their
// own, text-like nodes answer their string, and the remaining types, such as a document or a
// table, leave the answer to the superclass.
Value label(Call& c) {
  const Value e = c.self();
  const int64_t type = nodeType(e);
  switch (type) {
    case 301: return listItemLabel(e);
    case 402:
    case 403: {
      Value string = nodeString(e);
      // A cell without text answers an empty string rather than nil, and the labels of its
      // figures, if it has some, are joined after it.
      if (string.isNil()) string = AXAttributedString::make("");
      const auto figures = figureDescendants(e);
      if (figures.empty()) return string;
      std::vector<Value> parts{string};
      for (const Value& f : figures) parts.push_back(f.send("accessibilityLabel"));
      return __VLAXStringForVariables(parts);
    }
    case 107: return localized("table.of.contents");
    case 700: {
      const auto captions = captionChildren(e);
      const Value alt = obj(e).variable("_altText");
      // Alternative text and captions take precedence over the figure's own text. That text is
      // used when both are missing, and the superclass is asked when it is empty as well.
      if (captions.empty() && alt.isEmptyString()) {
        const Value string = nodeString(e);
        return plainText(string).empty() ? superOr(c, Value()) : string;
      }
      std::vector<Value> parts{alt};
      // Captions follow the alternative text in child order.
      for (const Value& caption : captions) parts.push_back(caption.send("accessibilityLabel"));
      return __VLAXStringForVariables(parts);
    }
    default: break;
  }
  if (type == 106 || type == 108 || type == 200 || IsZRPDFTaggedNodeTypeHeader(type) || IsZRPDFTaggedNodeTypeRuby(type) ||
      (IsZRPDFTaggedNodeTypeInline(type) && type != 507))
    return nodeString(e);
  return superOr(c, Value());
}

Value isElement(Call& c) {
  const Value e = c.self();
  const Value n = nodeOf(e);
  // Tested before the type: a node without bounds has no place on the screen, so it is not an
  // element even if it has text.
  if (isNullRect(ZRPDFTaggedNodeGetBounds(n))) return false;
  const int64_t type = nodeType(e);
  // Text-like nodes are read as one piece when they hold nothing but text. Otherwise they answer
  // false and their children are the ones to be reached.
  if (type == 106 || type == 200 || IsZRPDFTaggedNodeTypeHeader(type) || IsZRPDFTaggedNodeTypeRuby(type) ||
      (IsZRPDFTaggedNodeTypeInline(type) && type != 507))
    return containsOnlyTextChildren(n);
  // With nested contents items, the innermost ones are the elements. An item that holds others
  // would read their text a second time.
  if (type == 108) return descendantsOfType(e, 108).empty();
  if (type == 301 || type == 402 || type == 403) return true;
  if (type == 700) {
    // A figure that has something to say is an element, whether or not it is an image. The tests
    // below are for figures with no text, alternative text or caption.
    if (!plainText(nodeString(e)).empty() || !obj(e).variable("_altText").isEmptyString() || !captionChildren(e).empty())
      return true;
    if (!ZRPDFTaggedNodeIsImageFigure(n)) return false;
    const Value parent = e.send("accessibilityContainer");
    // A silent image directly inside another image figure is left out, so the outer one stands for
    // both.
    return !(isNodeElement(parent) && nodeType(parent) == 700 && ZRPDFTaggedNodeIsImageFigure(nodeOf(parent)));
  }
  return false;
}

Value traits(Call& c) {
  const Value e = c.self();
  // Worked out once and stored, so page turning, links and accessibility are taken as they were at
  // the first call.
  const Value stored = _accessibilityValueForKey(e, "StoredTraits");
  if (!stored.isNil()) return stored.unsignedValue();
  const uint64_t base = superOr(c, Value(uint64_t{0})).unsignedValue();
  uint64_t t = base;
  const int64_t type = nodeType(e);
  // Computed for each type but used for the two cell types. A header cell, 402, with one
  // accessible figure ends up with the header and image traits on top of the base.
  const uint64_t cell = base | (figureDescendants(e).empty() ? 0 : vl::VLAccessibilityTraitImage);
  if (type >= 201 && type <= 207) t |= vl::VLAccessibilityTraitHeader;
  if (type == 402) t |= vl::VLAccessibilityTraitHeader | cell;
  if (type == 403) t |= cell;
  if (type == 700) t |= vl::VLAccessibilityTraitImage;
  const Value container = e.send("accessibilityContainer");
  // The container test covers the direct children of a link node, which belong to the link even if
  // their own text holds none.
  if (hasExactlyOneLink(e) || (isNodeElement(container) && nodeType(container) == 506)) t |= vl::VLAccessibilityTraitLink;
  if (e.send("pdfViewRequiresPageTurning").boolValue() && e.send("isLastNodeInPage").boolValue())
    t |= vl::VLAccessibilityTraitCausesPageTurn;
  // Marks nodes that are not elements themselves, such as those whose children are read instead.
  if (!e.send("isAccessibilityElement").boolValue()) t |= vl::VLAccessibilityTraitSpacer;
  _accessibilitySetRetainedValue(e, Value(t), "StoredTraits");
  return t;
}

Value buildChildren(Call& c) {
  const Value e = c.self();
  const Value existing = cached(e, "_cachedAXElements");
  if (!existing.isNil()) return existing;
  const Value n = nodeOf(e);
  const int64_t type = ZRPDFTaggedNodeGetType(n);
  // A nil node also has type 0. The empty array is not stored, so a later call looks at the node
  // again.
  if (type == 0) return makeMutableArray();
  const Value page = e.send("page");
  const int64_t count = ZRPDFTaggedNodeGetChildCount(n);
  std::vector<Value> result;
  for (int64_t i = 0; i < count; ++i) {
    const Value child = ZRPDFTaggedNodeGetChildAtIndex(n, i);
    // List items whose parent is not a list need a list around them. From the first such child on,
    // all remaining children go into one new container and the loop ends. Children of types 200,
    // 301 and 301 give a paragraph element and one list of two items.
    if (type != 300 && ZRPDFTaggedNodeGetType(child) == 301) {
      Value list = alloc("VLZRPDFListContainerAccessibilityElement").send("initWithAccessibilityContainer:", e);
      std::vector<Value> items;
      for (int64_t j = i; j < count; ++j) {
        // The items get the new list as their container, not e, so walking up from an item passes
        // through the list.
        Value item = makeNodeElement(list, ZRPDFTaggedNodeGetChildAtIndex(n, j), page);
        // The index counts among all children of the node, so in the example above the two items
        // get 1 and 2.
        obj(item).setVariable("_listItemNumber", j);
        items.push_back(item);
      }
      list.send("setAccessibilityElements:", makeArray(items));
      result.push_back(list);
      break;
    }
    Value element = makeNodeElement(e, child, page);
    // In a real list the items hang directly below it and count from 0.
    if (type == 300) obj(element).setVariable("_listItemNumber", i);
    result.push_back(element);
  }
  Value array = makeMutableArray(result);
  // Later calls answer the same element objects, which keep their own caches and stored traits.
  // Building new ones each time would lose both.
  obj(e).setVariable("_cachedAXElements", array);
  return array;
}

QNRange spanRange(const Value& e, bool row) {
  const int64_t type = nodeType(e);
  // Types 401 to 406 are the parts of a table; the table itself, 400, has no span.
  if (type < 401 || type > 406) return {kNotFound32, 0};
  const TaggedRange r =
      row ? ZRPDFTaggedNodeGetTableCellRowSpan(nodeOf(e)) : ZRPDFTaggedNodeGetTableCellColumnSpan(nodeOf(e));
  // A negative location means no span and must not reach the unsigned cast. A span of location 2
  // and length 1 passes through unchanged.
  if (r.location == -1 || r.location == kNotFound32 || r.location < 0) return {kNotFound32, 0};
  return {static_cast<uint64_t>(r.location), static_cast<uint64_t>(std::max<int64_t>(r.length, 0))};
}

// Starts at the parent, so a table that asks for itself finds the table around it, if there is
// one. The test is on the container type, not the node type, so a table element of another class
// also ends the search.
Value enclosingTable(const Value& e) {
  for (Value v = accessibilityParent(e); !v.isNil(); v = accessibilityParent(v))
    if (v.send("accessibilityContainerType").integerValue() == vl::VLAccessibilityContainerTypeDataTable) return v;
  return {};
}

// Kept on the table element rather than on each asking cell: cells that
// held each other would never be freed.
std::vector<Value> headerCells(const Value& e) {
  const Value table = enclosingTable(e);
  // The cache variable belongs to this class, so a table of another class is searched anew each
  // time. Outside a table the answer is empty.
  if (!isNodeElement(table)) return table.isNil() ? std::vector<Value>{} : descendantsOfType(table, 402);
  return cachedArray(table, "_cachedAXPDFTableCellNodes", [&] { return descendantsOfType(table, 402); });
}

bool insideTableHeader(const Value& cell) {
  // Starts with the cell itself and follows containers alone, without the step to superviews that
  // enclosingTable makes.
  for (Value v = cell; !v.isNil(); v = v.send("accessibilityContainer"))
    if (isNodeElement(v) && nodeType(v) == 404) return true;
  return false;
}

// The next or previous link after the search's current item (the runtime's
// rotor result helper): the predicate's "currentItem" is the element the
// search starts from, "searchDirection" 0 forward and 1 backward.
Value rotorResult(const Value& predicate, const Value& links) {
  const auto items = arrayItems(links);
  if (items.empty()) return {};
  const Value current = predicate.safeValueForKey("currentItem");
  const bool backward = predicate.safeIntegerForKey("searchDirection") == 1;
  auto it = std::find_if(items.begin(), items.end(), [&](const Value& v) { return v.isEqual(current); });
  // The search can start from something that is not a link, such as the paragraph. Going forward
  // it then begins at the first link, going backward at the last.
  if (it == items.end()) return backward ? items.back() : items.front();
  // There is no wrapping round. With links A, B and C, backward from A and forward from C both
  // answer nil, and forward from B answers C.
  if (backward) return it == items.begin() ? Value() : *(it - 1);
  return it + 1 == items.end() ? Value() : *(it + 1);
}

}  // namespace

bool isNodeElement(const Value& v) { return v.isKindOfClass("VLZRPDFNodeAccessibilityElement"); }
Value nodeOf(const Value& element) {
  // The class test comes first because other elements do not have this variable. They answer nil,
  // which nodeType turns into 0, so both functions can be called on neighbours of unknown class.
  return isNodeElement(element) ? element.object()->variable("_nodeRef") : Value();
}
int64_t nodeType(const Value& element) { return ZRPDFTaggedNodeGetType(nodeOf(element)); }

Value makeNodeElement(const Value& container, const Value& node, const Value& page) {
  return alloc("VLZRPDFNodeAccessibilityElement")
      .send("initWithAccessibilityContainer:pdfNodeRef:withPage:", container, node, page);
}

// Decides whether a node can be read as a single piece of text. The first child sets the mode:
// either the children are words, or they are paragraphs and inline nodes that are checked in the
// same way further down.
bool containsOnlyTextChildren(const Value& node, int depth) {
  const int64_t count = ZRPDFTaggedNodeGetChildCount(node);
  if (count == 0) return true;
  // A childless node has already passed above, so this rejects nodes that still have children at
  // such a depth.
  if (depth > 64) return false;
  // Limits the work on very long nodes: children after the first 100 are not looked at and don't
  // affect the answer.
  const int64_t examined = std::min<int64_t>(count, 100);
  const bool wordMode = ZRPDFTaggedNodeGetType(ZRPDFTaggedNodeGetChildAtIndex(node, 0)) == 1;
  for (int64_t i = 0; i < examined; ++i) {
    const Value child = ZRPDFTaggedNodeGetChildAtIndex(node, i);
    const int64_t type = ZRPDFTaggedNodeGetType(child);
    if (wordMode) {
      if (type == 1) continue;
      // The first figure among words settles the answer without a look at the rest. Two words and
      // a figure that is not an image give true; with an image figure they give false.
      if (type == 700) return !ZRPDFTaggedNodeIsImageFigure(child);
      return false;
    }
    // Annotations, type 507, count as inline here. A word after a first child of another type is
    // rejected, since words are accepted just in word mode.
    if ((type == 200 || IsZRPDFTaggedNodeTypeInline(type)) && containsOnlyTextChildren(child, depth + 1)) continue;
    return false;
  }
  return true;
}

bool isValidTextFieldElement(const Value& element) {
  return isNodeElement(element) && nodeType(element) == 200 && containsOnlyTextChildren(nodeOf(element));
}

namespace {

AX_PLUGIN_CLASSES(registerNodeElement) {
  // The helpers above look these variables up by name as strings, so a renamed variable has to be
  // changed there as well. The property is the one they read and set as _listItemNumber.
  ClassBuilder("VLZRPDFNodeAccessibilityElement", "AXPDFNodeElement")
      .variable("_nodeRef", types::kObject)
      .variable("_altText", "QNString")
      .property("listItemNumber", types::kInt64)
      .variable("_cachedAXElements", "QNMutableArray")
      .variable("_cachedAXPDFLinks", "QNMutableArray")
      .variable("_cachedAXPDFOtherLinks", "QNMutableArray")
      .variable("_cachedAXPDFLinkNodes", "QNMutableArray")
      .variable("_cachedAXPDFTableCellNodes", "QNMutableArray")
      .variable("_cachedAXFigureChildrenNodesOfTableCellNode", "QNMutableArray")
      .variable("_cachedAXCaptionChildrenNodesOfFigureNode", "QNMutableArray")
      .method("initWithAccessibilityContainer:pdfNodeRef:withPage:", "object(object, object, object)",
              [](Call& c) -> Value {
                // The inherited initializer runs first, and the variables are set on the object it
                // returns.
                Value self = c.self().send("initWithAccessibilityContainer:withPage:", c.arg(0), c.arg(2));
                obj(self).setVariable("_nodeRef", c.arg(1));
                // Alternative text is read once, here. The label and isElement later use this copy
                // and not the node.
                if (!c.arg(1).isNil()) obj(self).setVariable("_altText", ZRPDFTaggedNodeGetAltText(c.arg(1)));
                QNNotificationCenter::defaultCenter().addObserver(self, "_axHandleUpdateVisibility:",
                                                                   AXPDFVisibiltyUpdatedNotification, Value());
                return self;
              })
      .method("nodeRef", "object()", [](Call& c) -> Value { return obj(c.self()).variable("_nodeRef"); })
      .method("altText", "object()", [](Call& c) -> Value { return obj(c.self()).variable("_altText"); })
      .method("_axHandleUpdateVisibility:", "void(object)",
              [](Call& c) -> Value {
                // The screen frames in these links were fixed when they were built. Dropping the
                // array makes the next call of paragraphLinks build new links with frames
                // converted again.
                if (c.arg(0).safeStringForKey("name").stringOr() == AXPDFVisibiltyUpdatedNotification)
                  obj(c.self()).setVariable("_cachedAXPDFOtherLinks", Value());
                return {};
              })
      .method("accessibilityElements", "object()", buildChildren)
      .method("accessibilityFrame", "struct ZRRect()",
              [](Call& c) -> Value {
                // Converted at each call, unlike the link frames, so the result follows the page
                // as it moves.
                return c.self().send("axConvertBoundsFromPageToScreenCoordinates:",
                                     ZRPDFTaggedNodeGetBounds(nodeOf(c.self())));
              })
      .method("accessibilityFrameForScrolling", "struct ZRRect()",
              [](Call& c) -> Value { return insetRect(c.self().send("accessibilityFrame").rectValue(), 0, -80); })
      .method("isAccessibilityElement", "bool()", isElement)
      .method("accessibilityLabel", "object()", label)
      .method("accessibilityTraits", "uint64()", traits)
      .method("accessibilityLanguage", "object()",
              [](Call& c) -> Value {
                const Value language = ZRPDFTaggedNodeGetLanguageText(nodeOf(c.self()));
                // A node without a language takes the inherited one, and nodeString puts whichever
                // comes out on the text.
                return language.isNil() ? superOr(c, Value()) : language;
              })
      .method("accessibilityContainerType", "int64()",
              [](Call& c) -> Value {
                switch (nodeType(c.self())) {
                  // enclosingTable recognizes a table by this value, so the cell methods below
                  // depend on it.
                  case 400: return vl::VLAccessibilityContainerTypeDataTable;
                  case 300: return vl::VLAccessibilityContainerTypeList;
                  case 107: return int64_t{14};
                  default: return superOr(c, int64_t{0});
                }
              })
      .method("accessibilityIdentification", "object()",
              [](Call& c) -> Value {
                const auto& table = identifications();
                const auto it = table.find(nodeType(c.self()));
                return it == table.end() ? "AX_Tagged_Node_Paragraph" : it->second;
              })
      .method("_accessibilityHeadingLevel", "object()",
              [](Call& c) -> Value {
                const int64_t type = nodeType(c.self());
                // This heading type says nothing about its level, so the superclass decides.
                if (type == 201) return superOr(c, Value());
                // 202 is level 1 and 207 is level 6.
                if (type >= 202 && type <= 207) return type - 201;
                return {};
              })
      .method("_accessibilityLinks", "object()", [](Call& c) -> Value { return accessibilityLinks(c.self()); })
      .method("accessibilityCustomRotors", "object()",
              [](Call& c) -> Value {
                const Value self = c.self();
                // Also builds the link list on the first call, and with it the link tokens in
                // later labels. An element without links gets no rotor.
                if (arrayItems(accessibilityLinks(self)).empty()) return {};
                Value rotor = __VLAccessibilityGetAssociatedObject(self, &kRotorKey);
                if (rotor.isNil()) {
                  // The element holds the rotor and the rotor holds the block. A strong reference
                  // in the block would close the circle and keep all three alive.
                  const WeakRef weak = self.object();
                  rotor = alloc("VLAccessibilityCustomRotor")
                              .send("initWithSystemType:itemSearchBlock:", int64_t{1},
                                    makeBlock([weak](const Args& args) -> Value {
                                      const Value strong = Value(weak.lock());
                                      if (strong.isNil()) return {};
                                      // The links are fetched at the time of the search, not
                                      // captured when the rotor is made.
                                      const Value links = accessibilityLinks(strong);
                                      if (arrayItems(links).empty()) return {};
                                      return rotorResult(args.empty() ? Value() : args[0], links);
                                    }));
                  __VLAccessibilitySetAssociatedObject(self, &kRotorKey, rotor);
                }
                return makeArray({rotor});
              })
      .method("accessibilityRowCount", "int64()",
              [](Call& c) -> Value {
                // Other node types answer 0, even if their node has a count stored.
                return nodeType(c.self()) == 400 ? ZRPDFTaggedNodeGetTableRowCount(nodeOf(c.self())) : int64_t{0};
              })
      .method("accessibilityColumnCount", "int64()",
              [](Call& c) -> Value {
                return nodeType(c.self()) == 400 ? ZRPDFTaggedNodeGetTableColumnCount(nodeOf(c.self())) : int64_t{0};
              })
      .method("accessibilityRowRange", "struct QNRange()", [](Call& c) -> Value { return spanRange(c.self(), true); })
      .method("accessibilityColumnRange", "struct QNRange()", [](Call& c) -> Value { return spanRange(c.self(), false); })
      .method("accessibilityHeaderElementsForRow:", "object(uint64)",
              [](Call& c) -> Value {
                const uint64_t row = c.arg(0).unsignedValue();
                std::vector<Value> out;
                for (const Value& cell : headerCells(c.self())) {
                  // A header cell has no headers for its row: when the asking cell turns up in the
                  // list, what was gathered before it is dropped.
                  if (cell.isEqual(c.self())) return makeArray();
                  // Compares the row where the header's span begins.
                  if (cell.send("accessibilityRowRange").rangeValue().location == row) out.push_back(cell);
                }
                return makeArray(out);
              })
      .method("accessibilityHeaderElementsForColumn:", "object(uint64)",
              [](Call& c) -> Value {
                const uint64_t column = c.arg(0).unsignedValue();
                std::vector<Value> out;
                // A matching column is not enough: the cell must also lie in the table's header
                // section. A header cell at the start of a body row names its row and is left out
                // here.
                for (const Value& cell : headerCells(c.self()))
                  if (cell.send("accessibilityColumnRange").rangeValue().location == column && insideTableHeader(cell))
                    out.push_back(cell);
                return makeArray(out);
              })
      .method("accessibilityDataTableCellElementForRow:column:", "object(uint64, uint64)",
              [](Call& c) -> Value {
                // The whole table around the asking cell is searched, so any cell can be asked for
                // any position.
                const Value table = enclosingTable(c.self());
                if (table.isNil()) return {};
                const uint64_t row = c.arg(0).unsignedValue();
                const uint64_t column = c.arg(1).unsignedValue();
                Value found;
                // Takes the first cell, header or data, whose row and column spans both begin at
                // the wanted place, and stops the walk there. The cheap type test comes first, so
                // other nodes are not asked for ranges. A position inside a wider span matches at
                // its first row and column, and no match gives nil.
                visitDescendants(table, [&](const Value& d) {
                  const int64_t type = nodeType(d);
                  if ((type == 402 || type == 403) &&
                      d.send("accessibilityColumnRange").rangeValue().location == column &&
                      d.send("accessibilityRowRange").rangeValue().location == row) {
                    found = d;
                    return false;
                  }
                  return true;
                });
                return found;
              })
      .classMethod("_containsOnlyTextChildren:", "bool(object)",
                   [](Call& c) -> Value { return containsOnlyTextChildren(c.arg(0)); })
      .classMethod("_isValidTextFieldElement:", "bool(object)",
                   [](Call& c) -> Value { return isValidTextFieldElement(c.arg(0)); })
      .method("_attributedAccessibilityLabelForNode:", "object(object)",
              [](Call& c) -> Value { return nodeString(c.self(), c.arg(0)); });
}

}  // namespace

}  // namespace pagerly
