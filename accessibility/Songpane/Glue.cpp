// Glue (failover form, the instance stored first), the two localizers and
// the plug-in's helpers.
#include "accessibility/Songpane/Songpane.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

extern "C" AX_EXPORT const char* const AXAlbumHeaderViewPlayPauseButtonIdentifier =
    "AXAlbumHeaderViewPlayPauseButtonIdentifier";

namespace {

using namespace ax;

const ProcessValue sFailover;

const char* const kCategories[] = {
    "_MusicBlendlyMixCollectionViewCellAccessibility",
    "MusicAlbumsDetailTableHeaderViewAccessibility",
    "MusicCollectionTrackTableViewCellAccessibility",
    "MusicFlipsideAlbumTrackTableViewCellAccessibility",
    "MusicFlipsidePlaylistTrackTableViewCellContentViewAccessibility",
    "MusicFlipsidePlaylistTrackTableViewCellAccessibility",
    "MusicLegacyNowPlayingViewControllerAccessibility",
    "MusicTableViewCellAccessibility",
    "VLCollectionViewAccessibility__Songpane__Viewloom",
    "VYKVJAlbumTableViewControllerAccessibility",
    "MusicBlendlyMixesViewControllerAccessibility",
    "MusicMediaTableViewCellContentViewAccessibility",
    "MusicMiniPlayerActionsViewControllerAccessibility",
    "VLTabBarButtonAccessibility__Songpane__Viewloom",
    "MusicSongListTableViewCellAccessibility",
    "MusicAddAllTableViewCellAccessibility",
    "MusicAudiobookTableViewCellAccessibility",
    "MusicActionTableViewCellAccessibility",
    "MusicDownloadAllTableViewCellAccessibility",
};

// The nineteen categories, then the playlist-editing overlay on tablets only.
bool install(ValidationManager& m) {
  for (const char* category : kCategories) m.installSafeCategory(category, true);
  if (vl::AXDeviceIsPad()) m.installSafeCategory("MusicPlaylistEditingPickerOverlayAccessibility", true);
  return true;
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXSongpaneGlue",
                           [] {
                             plugin::initializeFailover(
                                 sFailover, "AXSongpaneGlue",
                                 [] {
                                   plugin::performValidations({plugin::validationHandler(),
                                                               plugin::preValidationHandler("Songpane AX Bundle", "Songpane"),
                                                               {},
                                                               install});
                                 },
                                 true);
                           },
                           true});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilitySongpaneLocalizedString(const ax::Value& key) {
  static const ax::plugin::CachedBundle sBundle;
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXSongpaneGlue"); }), key,
                                     "SongpaneAccessibility");
}

extern "C" AX_EXPORT ax::Value accessibilityMusicLocalizedString(const ax::Value& key) {
  static const ax::plugin::CachedBundle sBundle;
  return ax::plugin::localizedString(
      sBundle.get([] { return ax::plugin::bundleInAccessibilityBundlesDirectory("Music.axbundle"); }), key);
}

namespace songpane {

ax::Value durationToken(const ax::Value& text) {
  const std::string shown = ax::plainText(text);
  if (shown.empty()) return {};
  auto token = ax::AXAttributedString::make(shown);
  token->setAttribute(ax::VLAccessibilityTokenDurationTimeMMSS, true);
  return token;
}

void validateRatingControlCell(ax::ValidationManager& m, const char* cellClass) {
  m.validateClassHasInstanceMethod(cellClass, "setShowsRatingControl:", {"void", "bool", nullptr});
  m.validateClassHasInstanceMethod(cellClass, "ratingControl", {"object", nullptr});
  m.validateClassHasInstanceMethod("VLTableViewCell", "_accessibilityClearChildren", {"void", nullptr});
}

ax::Value showRatingControl(ax::Call& c) {
  c.super();
  c.self().send("_accessibilityClearChildren");
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, c.self().safeValueForKey("ratingControl"));
  return {};
}

}  // namespace songpane
