// Glue (failover form, no host checks of its own), the bundle's localizer and
// the exported search-marker key.
#include "accessibility/Remotefiles/Remotefiles.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

extern "C" AX_EXPORT const char* const _AXTableOrCollectionViewHideElementsKey =
    "_AXTableOrCollectionViewIsAccessibilityElementKey";

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXRemotefilesGlue",
                           [] {
                             plugin::initializeFailover(sFailover, "AXRemotefilesGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Remotefiles AX Bundle", "Remotefiles"),
                                    {},
                                    plugin::installationHandler(
                                        {"NavControllerAccessibility", "FileInfoCellAccessibility",
                                         "ThumbnailImageViewAccessibility", "PreviewDetailsViewControllerAccessibility",
                                         "FileInfoStackViewAccessibility"})});
                             });
                           },
                           true});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  static const ax::plugin::CachedBundle sBundle;
  return ax::plugin::localizedString(
      sBundle.get([] { return ax::plugin::bundleWithIdentifier("com.orvane.Remotefiles.axbundle"); }), key);
}
