// Glue (failover form), the bundle's localizer and the plug-in's helpers.
#include "accessibility/Airtrip/Airtrip.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Strings.h"
#include "platform/log/Log.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXAirtripAccessibilityGlue",
                           [] {
                             plugin::initializeFailover(sFailover, "AXAirtripAccessibilityGlue", [] {
                               // The four names are the strings the category files pass to
                               // SafeCategoryBuilder, so renaming a category means changing it
                               // here as well.
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Airtrip", "Airtrip framework", false),
                                    {},
                                    plugin::installationHandler({"HJFlightViewAccessibility", "HJPlaneTrackerAnnotationViewAccessibility",
                                                                 "HJFlightInfoViewAccessibility", "HJLoadingViewAccessibility"})});
                             });
                           },
                           true});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  // Kept across calls, so the bundle is looked up through the glue class and then reused. The
  // class name in the lambda has to stay the one given to defineGlueClass above.
  static const ax::plugin::CachedBundle sBundle;
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXAirtripAccessibilityGlue"); }),
                                     key);
}

namespace airtrip {

ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }

ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments) {
  const ax::Value format = localized(key);
  // A key without text gives nil rather than a string formatted from an empty format, so callers
  // can leave the part out.
  if (format.isNil()) return {};
  return ax::Value(ax::localizedStringWithFormat(format.stringOr(), arguments));
}

void logError(const char* message, const ax::Value& argument) {
  // The handle is fetched on the first call and reused afterwards.
  static const platform::log::Handle& log = platform::log::handle("com.orvane.accessibility", "Airtrip");
  // An argument is appended after a colon: an error described as "offline" ends the line with ":
  // offline". Without an argument the message stands alone, with no trailing colon.
  if (argument.isNil()) log.error("%{public}s", message);
  else log.error("%{public}s: %{public}s", message, argument.description().c_str());
}

}  // namespace airtrip
