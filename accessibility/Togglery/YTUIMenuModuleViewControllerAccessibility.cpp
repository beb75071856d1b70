// The menu module controller: its answers of the module-button hooks, and
// one element per row of its menu, kept in a list that follows the rows.
#include "accessibility/Togglery/Hooks.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

constexpr const char* kSleepModeController = "SleepModeQuickdeckButton.SleepModeButtonViewController";
// The retained per-object value that holds the controller's row elements.
constexpr const char* kElementsKey = "AXChildren";

std::vector<Value> menuRows(const Value& controller) {
  const Value stack = __VLAccessibilityCastAsClass("VLStackView", controller.safeValueForKey("_menuItemsContainer"));
  return arrayItems(stack.safeArrayForKey("arrangedSubviews"));
}

// The row view that the element stands for: the arranged subview at its
// index, when there is one and the controller declares the index valid.
Value rowProvider(const WeakRef& weakController) {
  return makeBlock([weakController](const Args& args) -> Value {
    const Value controller(weakController.lock());
    if (controller.isNil() || args.empty()) return {};
    const int64_t index = args[0].send("index").integerValue();
    const std::vector<Value> rows = menuRows(controller);
    if (index < 0 || static_cast<uint64_t>(index) >= rows.size()) return {};
    if (!controller.send("_accessibilityQuickdeckMenuItemAtIndexIsValid:", index).boolValue()) return {};
    return rows[static_cast<size_t>(index)];
  });
}

AX_PLUGIN_CLASSES(registerMenuModuleViewController) {
  SafeCategoryBuilder("YTUIMenuModuleViewControllerAccessibility", "YTUIMenuModuleViewController")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("YTUIMenuModuleViewController", "YTUIButtonModuleViewController");
        m.validateClassHasProperty("YTUIMenuModuleViewController", "title", "object");
        m.validateClassHasInstanceMethod("YTUIMenuModuleViewController", "viewDidLoad", {"void", nullptr});
        m.validateClassHasInstanceMethod("YTUIMenuModuleViewController", "shouldBeginTransitionToExpandedContentModule",
                                         {"bool", nullptr});
        m.validateClassHasInstanceMethod("YTUIButtonModuleViewController", "isExpanded", {"bool", nullptr});
        m.validateClassHasInstanceVariable("YTUIMenuModuleViewController", "_menuItemsContainer", "VLStackView");
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().safeValueForKey("_titleLabel").send("setIsAccessibilityElement:", false);
        const WeakRef weak(c.selfObject());
        c.self().safeValueForKey("_menuItemsContainer").send("_setAccessibilityElementsBlock:",
                                                              makeBlock([weak](const Args&) -> Value {
                                                                const Value controller(weak.lock());
                                                                return controller.send("_accessibilityModuleViewElements");
                                                              }));
        return {};
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityModuleViewElements", "object()", [](Call& c) -> Value {
        const Value& controller = c.self();
        Value list = _accessibilityValueForKey(controller, kElementsKey);
        if (list.isNil()) {
          list = makeMutableArray();
          _accessibilitySetRetainedValue(controller, list, kElementsKey);
        }
        auto elements = list.as<Array>();
        if (!elements) return list;
        const size_t rows = menuRows(controller).size();
        if (elements->items.size() > rows) elements->items.resize(rows);
        const WeakRef weak(c.selfObject());
        while (elements->items.size() < rows) {
          Value element = make("AXYTMenuModuleElement", "initWithAccessibilityContainer:", {controller});
          element.send("setIndex:", static_cast<int64_t>(elements->items.size()));
          element.send("setProvider:", rowProvider(weak));
          elements->items.push_back(element);
        }
        return list;
      })
      .method("_accessibilityQuickdeckButtonLabel", "object()", [](Call& c) -> Value {
        if (c.self().respondsToSelector("title")) {
          const Value title = c.self().safeStringForKey("title");
          if (!title.isEmptyString()) return title;
        }
        if (c.self().valueClass() && c.self().valueClass()->name() == kSleepModeController)
          return togglery::localized("sleep.mode.module.label");
        return c.self().send("accessibilityLabel");
      })
      .method("_accessibilityQuickdeckButtonHint", "object()", [](Call&) -> Value { return {}; })
      .method("_accessibilityQuickdeckButtonIdentifier", "object()", [](Call& c) -> Value {
        if (c.self().respondsToSelector("title")) return c.self().safeStringForKey("title");
        return c.self().send("accessibilityLabel");
      })
      .method("_accessibilityQuickdeckButtonFrame", "struct ZRRect()", [](Call& c) -> Value {
        ZRRect frame = c.super().rectValue();
        const Value titleLabel = c.self().safeValueForKey("_titleLabel");
        if (c.self().safeBoolForKey("isExpanded") && !titleLabel.isNil())
          frame = unionRect(frame, titleLabel.send("accessibilityFrame").rectValue());
        return frame;
      })
      .method("_accessibilityQuickdeckShouldExpandContentModule", "bool()", [](Call& c) -> Value {
        return c.self().safeBoolForKey("shouldBeginTransitionToExpandedContentModule") &&
               !c.self().safeBoolForKey("isExpanded");
      })
      .method("_accessibilityQuickdeckMenuItemAtIndexIsValid:", "bool(int64)", [](Call&) -> Value { return true; });
}

}  // namespace
