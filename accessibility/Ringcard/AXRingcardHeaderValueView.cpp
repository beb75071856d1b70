// One ring's header and value labels as one element: the header reads as
// its label, the value as its value. Created by the widget's controller
// category with the controller as container. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Object.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerHeaderValueView) {
  ClassBuilder("AXRingcardHeaderValueView", "VLAccessibilityAggregateElement")
      .property("headerView", "object")
      .property("valueView", "object")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return c.self().send("headerView").send("accessibilityLabel"); })
      .method("accessibilityValue", "object()",
              [](Call& c) -> Value { return c.self().send("valueView").send("accessibilityLabel"); });
}

}  // namespace
