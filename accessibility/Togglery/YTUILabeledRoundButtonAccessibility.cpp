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
          m.validateClassHasInstanceMethod("YTUILabeledRoundButton", member, {"@", nullptr});
        m.validateClassHasInstanceMethod("YTUILabeledRoundButton", "initWithGlyphImage: highlightColor:",
                                         {"@", "@", "@", nullptr});
        m.validateClassHasInstanceMethod("YTUILabeledRoundButton", "labelsVisible", {"B", nullptr});
      })
      .method("_axLabelsVisible", "B", [](Call& c) -> Value { return c.self().safeBoolForKey("labelsVisible"); })
      .method("isAccessibilityElement", "B", [](Call& c) -> Value {
        return c.self().send("_axLabelsVisible").boolValue() ? Value(true) : c.super();
      })
      .method("accessibilityLabel", "@", proxied)
      .method("accessibilityHint", "@", proxied)
      .method("accessibilityValue", "@", proxied)
      .method("accessibilityTraits", "Q", proxied)
      .method("accessibilityActivationPoint", enc::kPoint, proxied)
      .method("_accessibilityLoadAccessibilityInformation", "v", [](Call& c) -> Value {
        c.super();
        c.self().safeValueForKey("titleLabel").send("setIsAccessibilityElement:", false);
        c.self().safeValueForKey("subtitleLabel").send("setIsAccessibilityElement:", false);
        return {};
      })
      .method("initWithGlyphImage:highlightColor:", "@@@", [](Call& c) -> Value {
        Value button = c.super();
        button.send("_accessibilityLoadAccessibilityInformation");
        return button;
      });
}

}  // namespace
