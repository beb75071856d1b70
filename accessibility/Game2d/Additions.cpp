// Plain categories, present from bundle load:
// - QNArray(AXGame2dAdditions): an array answers the element-container
//   questions from its items;
// - QNObject(AXGame2dAdditions): any object can carry child elements, made
//   on first request by accessibilityMakeGame2dChildElementsIfNeeded (nil
//   unless a subclass provides elements) and kept on the object.
// Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

const char sChildElementsKey = 0;

AX_PLUGIN_CLASSES(registerAdditions) {
  PlainCategory("QNArray")
      .method("accessibilityElementCount", "int64()",
              [](Call& c) -> Value { return static_cast<int64_t>(arrayItems(c.self()).size()); })
      .method("accessibilityElementAtIndex:", "object(int64)", [](Call& c) -> Value {
        const auto items = arrayItems(c.self());
        const int64_t i = c.arg(0).integerValue();
        return i >= 0 && static_cast<size_t>(i) < items.size() ? items[static_cast<size_t>(i)] : Value();
      })
      .method("indexOfAccessibilityElement:", "int64(object)", [](Call& c) -> Value {
        const auto items = arrayItems(c.self());
        for (size_t i = 0; i < items.size(); ++i)
          if (items[i].isEqual(c.arg(0))) return static_cast<int64_t>(i);
        return vl::kNotFoundIndex;
      });

  PlainCategory("QNObject")
      .method("accessibilityGame2dChildElements", "object()", [](Call& c) -> Value {
        Value children = __VLAccessibilityGetAssociatedObject(c.self(), &sChildElementsKey);
        if (children.isNil()) {
          children = c.self().send("accessibilityMakeGame2dChildElementsIfNeeded");
          __VLAccessibilitySetAssociatedObject(c.self(), &sChildElementsKey, children);
        }
        return children;
      })
      .method("setAccessibilityGame2dChildElements:", "void(object)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedObject(c.self(), &sChildElementsKey, c.arg(0));
        return {};
      })
      .method("accessibilityMakeGame2dChildElementsIfNeeded", "object()", [](Call&) -> Value { return {}; });
}

}  // namespace
