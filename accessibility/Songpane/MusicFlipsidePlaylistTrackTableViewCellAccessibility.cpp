// A flip-side playlist track cell: showing or hiding the rating control
// drops the cached children and moves the screen reader to the control.
// Main thread.
#include "accessibility/Songpane/Songpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerFlipsidePlaylistTrackCell) {
  SafeCategoryBuilder("MusicFlipsidePlaylistTrackTableViewCellAccessibility", "MusicFlipsidePlaylistTrackTableViewCell")
      .validations([](ValidationManager& m) { songpane::validateRatingControlCell(m, "MusicFlipsidePlaylistTrackTableViewCell"); })
      .method("setShowsRatingControl:", "void(bool)", songpane::showRatingControl);
}

}  // namespace
