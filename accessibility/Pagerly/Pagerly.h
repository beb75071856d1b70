#pragma once

#include "platform/axruntime/Object.h"

#include <functional>
#include <string_view>
#include <vector>

// What the plug-in's categories and elements share. Main thread.

// In-process notifications between the views and the elements.
extern "C" AX_EXPORT const char* const AXPDFVisibiltyUpdatedNotification;
extern "C" AX_EXPORT const char* const AXPDFRemoveFromSuperviewNotification;

// The bundle's localizer (table "Accessibility" of the glue class's bundle).
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace pagerly {

using ax::Value;

inline Value localized(std::string_view key) { return accessibilityLocalizedString(Value(key)); }
// The localized format filled with the arguments (localized formatting).
std::string localizedFormat(std::string_view key, const std::vector<Value>& arguments);

// Super's answer, or the fallback when nothing above answers the selector.
Value superOr(ax::Call& c, const Value& fallback);
// A message to a host object that may not answer it: nil when it fails.
Value safeSend(const Value& receiver, std::string_view selector, const ax::Args& args = {});

// The accessibility parent: the element's container, else the view's superview.
Value accessibilityParent(const Value& object);
// The nearest accessibility ancestor (the object itself excluded) of the
// named class, or nil (_accessibilityAncestorIsKindOf:).
Value ancestorOfKind(const Value& object, std::string_view className);
// The leaf accessibility elements under a container, depth first in order
// (_accessibilityLeafDescendantsWithOptions: with the default options).
std::vector<Value> leafDescendants(const Value& container);
// The elements sorted by position: top to bottom, then left to right
// (accessibilityCompareGeometry:); stable.
std::vector<Value> sortedByGeometry(std::vector<Value> elements);
// Whether the PDF view renders through the out-of-process extension view
// (its rendering properties say so; NO when anything is missing).
bool isUsingPDFExtensionView(const Value& pdfView);
// Whether the point lies in the rectangle (its right and bottom edges
// excluded).
bool rectContainsPoint(const ax::ZRRect& rect, const ax::ZRPoint& point);
// The white space and newlines at both ends removed.
std::string trimmed(std::string_view text);

}  // namespace pagerly
