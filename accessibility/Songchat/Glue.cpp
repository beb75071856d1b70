// Glue (failover form, the glue instance stored before validation runs) and
// the bundle's localizer.
#include "accessibility/Songchat/Songchat.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXSongchatGlue",
                           [] {
                             plugin::initializeFailover(
                                 sFailover, "AXSongchatGlue",
                                 [] {
                                   plugin::performValidations(
                                       {plugin::validationHandler(),
                                        plugin::preValidationHandler("Songchat Bundle", "Songchat"),
                                        {},
                                        plugin::installationHandler({"LaunchMusicCellViewAccessibility",
                                                                     "TrackCellViewAccessibility",
                                                                     "SharingCollectionViewHeaderAccessibility"})});
                                 },
                                 true);
                           },
                           true});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilitySongchatLocalizedString(const ax::Value& key) {
  static const ax::plugin::CachedBundle sBundle;
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXSongchatGlue"); }), key,
                                     "SongchatAccessibility");
}
