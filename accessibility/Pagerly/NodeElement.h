#pragma once

#include "platform/axruntime/Object.h"

// Helpers of the structure-node elements that the annotation placement and
// the page view use. Main thread.
namespace pagerly {

using ax::Value;

bool isNodeElement(const Value& v);
// The element's tagged node, nil for anything else.
Value nodeOf(const Value& element);
int64_t nodeType(const Value& element);
Value makeNodeElement(const Value& container, const Value& node, const Value& page);
// _containsOnlyTextChildren: and _isValidTextFieldElement:.
bool containsOnlyTextChildren(const Value& node, int depth = 0);
bool isValidTextFieldElement(const Value& element);

}  // namespace pagerly
