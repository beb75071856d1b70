// A table header is one element: its title and subtitle, each followed by a
// comma and a blank.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTableHeaderView) {
  SafeCategoryBuilder("VKTableHeaderViewAccessibility", "VKTableHeaderView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        std::string label;
        for (const char* key : {"title", "subtitle"}) {
          const std::string part = plainText(c.self().safeValueForKey(key));
          if (!part.empty()) label += localizedStringWithFormat("%@, ", {Value(part)});
        }
        return label;
      });
}

}  // namespace
