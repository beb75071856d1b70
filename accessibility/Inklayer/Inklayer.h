#pragma once

#include "platform/axruntime/Value.h"

#include <string_view>
#include <vector>

// Helpers shared by the annotation plug-in's categories. Main thread.
namespace inklayer {

// The text of a key of the bundle's "Accessibility" table; nil without bundle.
ax::Value localized(std::string_view key);
// The key's text used as a format with the arguments; nil without bundle.
ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments);

// Whether the object is of the named host class; NO also when the host
// process lacks the class.
bool isHostKind(const ax::Value& object, std::string_view className);

// Any one object of a control's allTargets (checked cast to a set), or nil.
ax::Value anyTarget(const ax::Value& control);

// Posts an announcement of the text (nothing for nil).
void announce(const ax::Value& text);

}  // namespace inklayer
