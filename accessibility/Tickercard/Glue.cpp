// Glue (failover form, accessibilityBundles answers nil, no host checks of
// its own) and the bundle's localizer (plain form).
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass(
      {"AXStocksNookviewGlue",
       [] {
         plugin::initializeFailover(sFailover, "AXStocksNookviewGlue", [] {
           plugin::performValidations(
               {plugin::validationHandler(), plugin::preValidationHandler("Tickercard AX Bundle", "Tickercard", false), {},
                plugin::installationHandler({"KXTodayTableViewControllerAccessibility",
                                             "KXTodayRowOrnamentControlAccessibility",
                                             "KXTodayTableViewCellAccessibility"})});
         });
       },
       true, Value()});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXStocksNookviewGlue"), key);
}
