// Glue (once-token form; no accessibilityBundles) and the bundle's localizer
// (plain form), which the shared video-app categories read too.
#include "accessibility/Videos/Categories.h"
#include "accessibility/Videos/Localized.h"
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnceToken;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXTVAppGlue", [] {
                             plugin::initializeOnce(sOnceToken, [] {
                               std::vector<std::string> categories = videos::sharedCategories();
                               categories.push_back("_TVInfoCellViewAccessibility");
                               plugin::performValidations(
                                   {plugin::validationHandler(), plugin::preValidationHandler("TV App AX Bundle", "TV"),
                                    {}, plugin::installationHandler(std::move(categories))});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXTVAppGlue"), key);
}

ax::Value videos::localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }
