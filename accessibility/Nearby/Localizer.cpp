/*
 * Both entry points share one lookup: the exported C function forwards to the namespaced one,
 * whose static holder keeps the bundle between calls.
 */
#include "accessibility/Nearby/Localizer.h"

#include "accessibility/common/Localizer.h"

namespace nearby {

ax::Value localized(const ax::Value& key) {
  static const ax::plugin::OnceBundle sBundle;
  const ax::Value bundle = sBundle.get([] { return ax::plugin::bundleWithIdentifier("com.orvane.Routeline.axbundle"); });
  return ax::plugin::localizedString(bundle, key, "Accessibility-RoutelineUI");
}

}  // namespace nearby

ax::Value AXRoutelineUILocString(const ax::Value& key) { return nearby::localized(key); }
