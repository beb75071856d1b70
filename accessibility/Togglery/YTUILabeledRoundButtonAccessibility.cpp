// A round button with title and subtitle labels: while the labels show, it
// is the element and answers for its button view; the labels never are
// elements of their own.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

Value proxied(Call& c) {
  if (!c.self().send("_axLabelsVisible").boolValue()) return c.super();
  return c.self().safeValueForKey("buttonView").send(c.selector());
}

AX_PLUGIN_CLASSES(registerLabeledRoundButton) {
  SafeCategoryBuilder("YTUILabeledRoundButtonAccessibility", "YTUILabeledRoundButton")
      .validations([](ValidationManager& m) {
        for (const char* member : {"titleLabel", "subtitleLabel", "buttonView"})
          m.validateClassHasInstanceMethod("YTUILabeledRoundButton", member, {"object", nullptr});
        m.validateClassHasInstanceMethod("YTUILabeledRoundButton", "initWithGlyphImage: highlightColor:",
                                         {"object", "object", "object", nullptr});
        m.validateClassHasInstanceMethod("YTUILabeledRoundButton", "labelsVisible", {"bool", nullptr});
      })
      .method("_axLabelsVisible", "bool()", [](Call& c) -> Value { return c.self().safeBoolForKey("labelsVisible"); })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        return c.self().send("_axLabelsVisible").boolValue() ? Value(true) : c.super();
      })
      .method("accessibilityLabel", "object()", proxied)
      .method("accessibilityHint", "object()", proxied)
      .method("accessibilityValue", "object()", proxied)
      .method("accessibilityTraits", "uint64()", proxied)
      .method("accessibilityActivationPoint", "struct ZRPoint()", proxied)
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().safeValueForKey("titleLabel").send("setIsAccessibilityElement:", false);
        c.self().safeValueForKey("subtitleLabel").send("setIsAccessibilityElement:", false);
        return {};
      })
      .method("initWithGlyphImage:highlightColor:", "object(object, object)", [](Call& c) -> Value {
        Value button = c.super();
        button.send("_accessibilityLoadAccessibilityInformation");
        return button;
      });
}

}  // namespace
