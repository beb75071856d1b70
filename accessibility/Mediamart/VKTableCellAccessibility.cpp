// A table cell answers with its configuration view's attributes, in the
// store language, and shows as selected while highlighted.
#include <cstdio>

#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Looked up on each query rather than kept, so the answers follow the view the cell holds at that
// moment.
Value configurationView(const Call& c) { return c.self().safeValueForKey("_configurationView"); }

// The "%@" text of an object, "(null)" for nil.
std::string objectText(const Value& v) {
  // A string is used as it stands; other objects are asked for their description.
  if (v.isNil()) return "(null)";
  if (v.isString()) return *v.string();
  return v.send("description").stringOr();
}

// Queries travel from the cell to its configuration view, and from there to the configuration,
// which supplies the label, value, hint and traits.
AX_PLUGIN_CLASSES(registerTableCell) {
  SafeCategoryBuilder("VKTableCellAccessibility", "VKTableCell")
      .method("accessibilityTableViewCellText", "object()",
              [](Call& c) -> Value { return configurationView(c).send("accessibilityLabel"); })
      .method("accessibilityHint", "object()", [](Call& c) -> Value { return configurationView(c).send("accessibilityHint"); })
      .method("accessibilityValue", "object()",
              [](Call& c) -> Value { return configurationView(c).send("accessibilityValue"); })
      .method("accessibilityTraits", "uint64()",
              [](Call& c) -> Value {
                const uint64_t own = configurationView(c).send("accessibilityTraits").unsignedValue();
                // An answer of no traits stands alone and drops the cell's inherited traits, as
                // happens for a review row; other traits are merged with the inherited ones.
                uint64_t traits = own == vl::VLAccessibilityTraitNone ? own : own | c.super().unsignedValue();
                // Added last, so a highlighted cell is marked selected even when its view answered
                // with no traits.
                if (c.self().safeBoolForKey("showHighlight")) traits |= vl::VLAccessibilityTraitSelected;
                return traits;
              })
      .method("description", "object()",
              [](Call& c) -> Value {
                char address[32];
                std::snprintf(address, sizeof address, "%p", static_cast<const void*>(c.selfObject().get()));
                return "<" + c.self().valueClass()->name() + " " + address + "> : " + objectText(configurationView(c)) +
                       " -- :" + objectText(c.self().send("accessibilityTableViewCellText")) + ":";
              })
      .method("accessibilityLanguage", "object()", [](Call&) -> Value { return mediamart::storeLanguage(); });
}

}  // namespace
