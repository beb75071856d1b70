// The activity-rings widget: while locked, its locked-state label alone;
// otherwise the ring view and one header/value element per ring (move,
// exercise, stand). Each ring's element is made once, when both of its
// labels first exist, and kept for the controller's life. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

struct Ring {
  const char* name;
  const char* titleKey;
  const char* valueKey;
  const void* storageKey;
};

const char kMoveKey = 0;
const char kExerciseKey = 0;
const char kStandKey = 0;
const Ring kRings[] = {
    {"Move", "moveTitleLabel", "moveValueLabel", &kMoveKey},
    {"Exercise", "exerciseTitleLabel", "exerciseValueLabel", &kExerciseKey},
    {"Stand", "standTitleLabel", "standValueLabel", &kStandKey},
};

void updateElements(const Value& self) {
  std::vector<Value> elements;
  if (self.safeBoolForKey("isDeviceLocked")) {
    if (Value locked = self.safeValueForKey("deviceLockedLabel"); !locked.isNil()) elements.push_back(locked);
  } else {
    std::vector<Value> rings;
    for (const Ring& ring : kRings) {
      Value element = __VLAccessibilityGetAssociatedObject(self, ring.storageKey);
      const Value title = self.safeValueForKey(ring.titleKey);
      const Value value = self.safeValueForKey(ring.valueKey);
      if (element.isNil() && !title.isNil() && !value.isNil()) {
        element = make("AXRingcardHeaderValueView", "initWithAccessibilityContainer:representedElements:",
                       {self, makeArray({title, value})});
        element.send("setHeaderView:", title);
        element.send("setValueView:", value);
        __VLAccessibilitySetAssociatedObject(self, ring.storageKey, element);
      }
      if (!element.isNil()) rings.push_back(element);
    }
    if (Value ringView = self.safeValueForKey("ringView"); !ringView.isNil()) elements.push_back(ringView);
    elements.insert(elements.end(), rings.begin(), rings.end());
  }
  __VLAccessibilityCastAsClass("VLViewController", self).send("view").send("setAccessibilityElements:",
                                                                           makeArray(std::move(elements)));
}

AX_PLUGIN_CLASSES(registerActivityTodayWidgetViewController) {
  SafeCategoryBuilder category("WZActivityTodayWidgetViewControllerAccessibility", "WZActivityTodayWidgetViewController");
  category
      .validations([](ValidationManager& m) {
        constexpr const char* kHost = "WZActivityTodayWidgetViewController";
        m.validateClassIsKindOfClass(kHost, "VLViewController");
        m.validateClassHasInstanceMethod(kHost, "loadView", {"void", nullptr});
        for (const char* member : {"ringView", "moveTitleLabel", "moveValueLabel", "exerciseTitleLabel", "exerciseValueLabel",
                                   "standTitleLabel", "standValueLabel"})
          m.validateClassHasInstanceMethod(kHost, member, {"object", nullptr});
        m.validateClassHasInstanceMethod(kHost, "setDeviceLocked:", {"void", "bool", nullptr});
        m.validateClassHasInstanceMethod(kHost, "isDeviceLocked", {"bool", nullptr});
      })
      .method("_axUpdateViewAccessibilityElements", "void()", [](Call& c) -> Value {
        updateElements(c.self());
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_axUpdateViewAccessibilityElements");
        return {};
      })
      .method("loadView", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("setDeviceLocked:", "void(bool)", [](Call& c) -> Value {
        c.super();
        c.self().send("_axUpdateViewAccessibilityElements");
        return {};
      });
  // The stored element of each ring.
  for (const Ring& ring : kRings) {
    const void* key = ring.storageKey;
    category
        .method(std::string("_ax") + ring.name + "HeaderValueView", "object()",
                [key](Call& c) -> Value { return __VLAccessibilityGetAssociatedObject(c.self(), key); })
        .method(std::string("_axSet") + ring.name + "HeaderValueView:", "void(object)", [key](Call& c) -> Value {
          __VLAccessibilitySetAssociatedObject(c.self(), key, c.arg(0));
          return {};
        });
  }
}

}  // namespace
