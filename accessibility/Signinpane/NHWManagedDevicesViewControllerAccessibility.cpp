// The notice about managed devices: its title is a header, its text reads as
// plain text, and the two are its elements in that order. Main thread.
#include "accessibility/Signinpane/Signinpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/SystemUI.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kController = "NHWManagedDevicesViewController";

AX_PLUGIN_CLASSES(registerManagedDevicesViewController) {
  SafeCategoryBuilder("NHWManagedDevicesViewControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass(kController, "VLViewController");
        m.validateClassHasInstanceVariable(kController, "_managedDevicesView", "NHWManagedDevicesView");
        m.validateClassHasInstanceVariable("NHWManagedDevicesView", "_titleLabel", "VLLabel");
        m.validateClassHasInstanceVariable("NHWManagedDevicesView", "_textView", "VLTextView");
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value devices = c.self().safeValueForKey("_managedDevicesView");
        const Value title = devices.safeValueForKey("_titleLabel");
        const Value text = devices.safeValueForKey("_textView");
        signinpane::addTraits(title, vl::VLAccessibilityTraitHeader);
        signinpane::removeTraits(text, vl::kAXTextEntryTrait);
        std::vector<Value> elements;
        for (const Value& e : {title, text})
          if (!e.isNil()) elements.push_back(e);
        c.self().safeValueForKey("view").send("setAccessibilityElements:", makeArray(std::move(elements)));
        return {};
      });
}

}  // namespace
