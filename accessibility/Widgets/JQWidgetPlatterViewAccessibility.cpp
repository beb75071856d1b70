// A widget platter: one combined stop with its header and its content as
// children. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

constexpr int64_t kNavigationStyleCombined = 2;

AX_PLUGIN_CLASSES(registerPlatterView) {
  SafeCategoryBuilder("JQWidgetPlatterViewAccessibility", "JQWidgetPlatterView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("JQWidgetPlatterView", "_headerContentView", "JQPlatterHeaderContentView");
        m.validateClassHasInstanceMethod("JQWidgetPlatterView", "contentView", {"object", nullptr});
      })
      .method("accessibilityIdentifier", "object()", [](Call&) -> Value { return "JQWidgetPlatterView"; })
      .method("accessibilityNavigationStyle", "int64()", [](Call&) -> Value { return kNavigationStyleCombined; })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        std::vector<Value> children;
        for (const char* key : {"_headerContentView", "contentView"})
          if (Value child = c.self().safeValueForKey(key); !child.isNil()) children.push_back(child);
        return makeArray(std::move(children));
      });
}

}  // namespace
