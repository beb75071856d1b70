// Glue (once-token form; accessibilityBundles answers nil), the bundle's
// localizer and the exported identifiers.
#include "accessibility/Widgets/Widgets.h"
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXWidgetsGlue",
                           [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("AX Widgets", "AX Widgets", false),
                                    {},
                                    plugin::installationHandler({
                                        "JQShortLookStyleButtonAccessibility",
                                        "JQWidgetHostingViewControllerAccessibility",
                                        "JQWidgetListViewControllerAccessibility",
                                        "JQNewWidgetsButtonAccessibility",
                                        "JQWidgetListEditViewTableViewCellAccessibility",
                                        "JQWidgetAttributionViewAccessibility",
                                        "JQWidgetPlatterViewAccessibility",
                                        "JQMajorListViewControllerAccessibility",
                                        "_JQWidgetRemoteViewControllerAccessibility",
                                        "JQPlatterHeaderContentViewAccessibility",
                                        "_JQWidgetListScrollViewAccessibility",
                                        "JQCarouselListViewControllerAccessibility",
                                    })});
                             });
                           },
                           true, Value()});
}

}  // namespace

extern "C" AX_EXPORT const char* const JQTickercardIdentifier = "com.orvane.stocks.widget";
extern "C" AX_EXPORT const char* const JQWeatherWidgetIdentifier = "com.orvane.weather.WeatherAppTodayWidget";
extern "C" AX_EXPORT const char* const AXWidgetsScrollViewWithFakeBoundsIdentification = "WidgetsScrollViewWithFakeBounds";

namespace widgets {
ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }
}  // namespace widgets

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXWidgetsGlue"), key);
}
