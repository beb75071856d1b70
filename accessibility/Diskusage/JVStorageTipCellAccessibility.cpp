// A recommendation (tip) row: one element whose value, hint and button
// trait follow which of the enable button and the done check mark is
// visible; it activates at the enable button. Main thread.
#include "accessibility/Diskusage/Diskusage.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Panes.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

bool subviewIsVisible(const Value& cell, std::string_view key) {
  return cell.safeVLViewForKey(key).send("_accessibilityViewIsVisible").boolValue();
}

Value localized(const char* key) { return accessibilityPreferencesFrameworkBundleLocalizedString(Value(key)); }

AX_PLUGIN_CLASSES(registerStorageTipCell) {
  SafeCategoryBuilder("JVStorageTipCellAccessibility", "JVStorageTipCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("JVStorageTipCell", "_titleLabel", "VLLabel");
        m.validateClassHasInstanceVariable("JVStorageTipCell", "_progressLabel", "VLLabel");
        m.validateClassHasInstanceVariable("JVStorageTipCell", "_enableButton", "VLButton");
        m.validateClassHasInstanceVariable("JVStorageTipCell", "_spinner", "VLActivityIndicatorView");
        m.validateClassHasInstanceVariable("JVStorageTipCell", "_checkIconView", "VLImageView");
        m.validateClassHasInstanceVariable("JVStorageTipCell", "_percent", "float");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return c.self().send("_accessibilityStringForLabelKeyValues:", "_titleLabel, _progressLabel");
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        if (subviewIsVisible(c.self(), "_enableButton")) return localized("tip.cell.not.enabled");
        if (subviewIsVisible(c.self(), "_checkIconView")) return localized("tip.cell.enabled");
        return c.super();
      })
      .method("accessibilityHint", "object()", [](Call& c) -> Value {
        if (subviewIsVisible(c.self(), "_enableButton")) return localized("tip.cell.not.enabled.hint");
        if (subviewIsVisible(c.self(), "_checkIconView")) return localized("tip.cell.enabled.hint");
        return c.super();
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = c.super().unsignedValue();
        if (subviewIsVisible(c.self(), "_enableButton")) traits |= vl::VLAccessibilityTraitButton;
        return traits;
      })
      .method("accessibilityActivationPoint", "struct ZRPoint()", [](Call& c) -> Value {
        return c.self().safeValueForKey("_enableButton").send("accessibilityActivationPoint").pointValue();
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        // The done mark is an element of its own only for the testing agent.
        c.self().safeValueForKey("_checkIconView").send("setIsAccessibilityElement:", vl::_AXSAutomationEnabled());
        return {};
      })
      .method("_accessibilityUserTestingChildren", "object()", [](Call& c) -> Value {
        std::vector<Value> children;
        for (const char* key : {"_titleLabel", "_progressLabel", "_enableButton", "_spinner", "_checkIconView"}) {
          const Value view = c.self().safeValueForKey(key);
          if (!view.isNil() && !view.send("isHidden").boolValue()) children.push_back(view);
        }
        return makeArray(std::move(children));
      });
}

}  // namespace
