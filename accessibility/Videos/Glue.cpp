// Glue (failover form, the instance stored after the validation call;
// accessibilityBundles answers nil) and the bundle's localizer (plain form).
#include "accessibility/Videos/Categories.h"
#include "accessibility/Videos/Localized.h"
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass(
      {"AXVideosGlue",
       [] {
         plugin::initializeFailover(sFailover, "AXVideosGlue", [] {
           std::vector<std::string> categories = videos::sharedCategories();
           categories.push_back("VideosContentRatingWrapperViewAccessibility");
           plugin::performValidations({plugin::validationHandler(),
                                       plugin::preValidationHandler("Videos AX Bundle", "Videos"), {},
                                       plugin::installationHandler(std::move(categories))});
         });
       },
       true, Value()});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXVideosGlue"), key);
}

ax::Value videos::localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }
