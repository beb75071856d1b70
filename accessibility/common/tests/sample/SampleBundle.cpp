// A bundle of the plug-in pattern with one glue class per guard form and the
// localizer forms, over a small host ("SampleHost").
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

const ProcessValue sOnceToken;
const ProcessValue sFailover;

Value localized(const Value& key) {
  return plugin::localizedString(plugin::bundleOfClass("AXPatternSampleGlue"), key);
}

Value localizedFromMissingBundle(const Value& key) {
  static const plugin::CachedBundle sBundle;
  return plugin::localizedString(sBundle.get([] { return plugin::bundleWithIdentifier("com.orvane.Nowhere.axbundle"); }),
                                 key);
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXPatternSampleGlue",
                           [] {
                             plugin::initializeOnce(sOnceToken, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler([](ValidationManager& m) {
                                      m.validateClass("SampleHost");
                                      m.validateClassHasInstanceMethod("SampleHost", "missingMember", {"object", nullptr});
                                    }),
                                    plugin::preValidationHandler("Sample AX", "Sample", false),
                                    {},
                                    plugin::installationHandler({"SampleHostAccessibility", "MissingHostAccessibility"})});
                             });
                           },
                           true,
                           Value()});
  plugin::defineGlueClass({"AXPatternFailoverGlue", [] {
                             plugin::initializeFailover(sFailover, "AXPatternFailoverGlue", [] {
                               plugin::performValidations({plugin::validationHandler(),
                                                           plugin::preValidationHandler("Sample Failover AX", "Sample"),
                                                           {},
                                                           plugin::installationHandler({"SampleOtherAccessibility"})});
                             });
                           }});
  plugin::defineGlueClass({"AXPatternUnguardedGlue", [] {
                             plugin::performValidations({plugin::validationHandler(),
                                                         plugin::preValidationHandler("Sample Unguarded AX", "Sample"),
                                                         {},
                                                         plugin::installationHandler({})});
                           }});
}

AX_PLUGIN_CLASSES(registerCategories) {
  SafeCategoryBuilder("SampleHostAccessibility", "SampleHost")
      .validations([](ValidationManager& m) { m.validateClassHasInstanceVariable("SampleHost", "_title", "QNString"); })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        // A missing member reads nil and leaves its part out.
        return __VLAXStringForVariables({localized("sample.label"), c.self().safeStringForKey("_title"),
                                         c.self().safeStringForKey("missingMember"),
                                         localizedFromMissingBundle("sample.label")});
      });
  SafeCategoryBuilder("MissingHostAccessibility", "MissingHost")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; });
  SafeCategoryBuilder("SampleOtherAccessibility", "SampleHost")
      .method("accessibilityHint", "object()", [](Call& c) -> Value { return "hint(" + c.super().stringOr() + ")"; });
  SafeCategoryBuilder("SampleUnusedAccessibility", "SampleHost")
      .method("accessibilityValue", "object()", [](Call&) -> Value { return "never"; });
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) { return localized(key); }
extern "C" AX_EXPORT ax::Value axSampleMissingBundleString(const ax::Value& key) {
  return localizedFromMissingBundle(key);
}
