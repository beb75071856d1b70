// Glue (failover form; accessibilityBundles answers nil) and the localizer
// that looks a key up in the bundle's five string tables in turn.
#include "accessibility/Backdropper/Backdropper.h"
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Bundle.h"

namespace {

using namespace ax;

const ProcessValue sFailover;
const plugin::CachedBundle sBundle;

constexpr const char* kTables[] = {"Accessibility", "Accessibility-DimpleHW", "Accessibility-q4x",
                                   "Accessibility-v6xx", "Accessibility-v8xx"};

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXBackdropperGlue",
                           [] {
                             plugin::initializeFailover(sFailover, "AXBackdropperGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Backdropper AX Bundle", "Backdropper", false),
                                    [](ValidationManager&) { return true; },
                                    plugin::installationHandler({
                                        "QGBundleCollectionOptionViewAccessibility",
                                        "WallpaperPhotoCellAccessibility",
                                        "DeclarixAccessibilityNode__Backdropper__Declarix",
                                    })});
                             });
                           },
                           true, Value()});
}

}  // namespace

namespace backdropper {
ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }
}  // namespace backdropper

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  const ax::Value bundle = sBundle.get([] { return ax::plugin::bundleOfClass("AXBackdropperGlue"); });
  if (bundle.isNil()) return {};
  ax::Value answer;
  for (const char* table : kTables) {
    answer = ax::plugin::localizedString(bundle, key, table);
    if (!answer.isNil() && !answer.isEqual(key)) break;
  }
  return answer;
}
