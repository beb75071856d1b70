// Glue (failover form, no host checks of its own: the categories check) and
// the bundle's localizer, which finds the bundle by its identifier and keeps
// it once found.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;
const plugin::CachedBundle sBundle;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXTickercoreGlue", [] {
                             plugin::initializeFailover(sFailover, "AXTickercoreGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Tickercore AX Bundle", "Tickercore", false),
                                    {},
                                    plugin::installationHandler(
                                        {"StockAccessibility", "StockGraphViewAccessibility"})});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  const ax::Value bundle =
      sBundle.get([] { return ax::plugin::bundleWithIdentifier("com.orvane.Tickercore.axbundle"); });
  return ax::plugin::localizedString(bundle, key);
}
