// Glue (failover form, host checks in the validation block) and the bundle's
// localizer, which keeps the glue class's bundle once found.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;
const plugin::CachedBundle sBundle;

void hostChecks(ValidationManager& m) {
  m.validateClass("TickerlineStockListCell");
  m.validateClass("TickerlineStockDetailCell");
  m.validateClassHasInstanceVariable("TickerlineStockListCell", "_companyNameLabel", "VLLabel");
  m.validateClassHasInstanceVariable("TickerlineStockListCell", "_tickerLabel", "VLLabel");
  m.validateClassHasInstanceVariable("TickerlineStockListCell", "_attributeTitle", "VLLabel");
  m.validateClassHasInstanceVariable("TickerlineStockListCell", "_attributeValue", "VLLabel");
  m.validateClassHasInstanceMethod("TickerlineStockCell", "stock", {"object", nullptr});
  m.validateClassHasInstanceMethod("Stock", "changeIsNegative", {"bool", nullptr});
  m.validateClassHasInstanceMethod("Stock", "formattedChangePercent:", {"object", "bool", nullptr});
  m.validateClassHasInstanceMethod("Stock", "formattedPrice", {"object", nullptr});
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXTickerlineUIGlue", [] {
                             plugin::initializeFailover(sFailover, "AXTickerlineUIGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(hostChecks),
                                    plugin::preValidationHandler("Tickerline UI AX Bundle", "Tickerline UI", false),
                                    {},
                                    plugin::installationHandler({"TickerlineStockListCellAccessibility",
                                                                 "TickerlineChartViewAccessibility"})});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  const ax::Value bundle = sBundle.get([] { return ax::plugin::bundleOfClass("AXTickerlineUIGlue"); });
  return ax::plugin::localizedString(bundle, key);
}
