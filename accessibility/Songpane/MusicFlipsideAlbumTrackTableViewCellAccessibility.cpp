// A flip-side album track cell: showing or hiding the rating control drops
// the cached children and moves the screen reader to the control.
// Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerFlipsideAlbumTrackCell) {
  SafeCategoryBuilder("MusicFlipsideAlbumTrackTableViewCellAccessibility", "MusicFlipsideAlbumTrackTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("MusicFlipsideAlbumTrackTableViewCell", "setShowsRatingControl:", {"v", "B", nullptr});
        m.validateClassHasInstanceMethod("MusicFlipsideAlbumTrackTableViewCell", "ratingControl", {"@", nullptr});
        m.validateClassHasInstanceMethod("VLTableViewCell", "_accessibilityClearChildren", {"v", nullptr});
      })
      .method("setShowsRatingControl:", "vB", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityClearChildren");
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification,
                                            c.self().safeValueForKey("ratingControl"));
        return {};
      });
}

}  // namespace
