// An album track: track number, the media texts and the duration (spoken as
// minutes and seconds). Main thread.
#include "accessibility/Songpane/Songpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// Builds the track's spoken text without the now-playing part. The content view answers the same
// selector for the media texts, and this method only puts the track number before that answer and
// the spoken duration after it.
AX_PLUGIN_CLASSES(registerCollectionTrackCell) {
  SafeCategoryBuilder("MusicCollectionTrackTableViewCellAccessibility", "MusicCollectionTrackTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("MusicCollectionTrackTableViewCell", "MusicMediaTableViewCell");
        m.validateClassHasInstanceMethod("MusicCollectionTrackTableViewCell", "trackNumberText", {"object", nullptr});
        m.validateClassHasInstanceMethod("MusicCollectionTrackTableViewCell", "durationText", {"object", nullptr});
        // This method is checked on the media cell class; the kind check above is what lets the
        // track cell rely on it.
        m.validateClassHasInstanceMethod("MusicMediaTableViewCell", "_mediaCellContentView", {"object", nullptr});
      })
      .method("accessibilityLabelWithoutNowPlayingString", "object()", [](Call& c) -> Value {
        const Value self = c.self();
        // For track 4 shown with "3:25" the parts are "4", the media texts, then three minutes and
        // 25 seconds. Without a duration text the last part is nil.
        return __VLAXStringForVariables(
            {self.safeValueForKey("trackNumberText"),
             self.safeValueForKey("_mediaCellContentView").send("accessibilityLabelWithoutNowPlayingString"),
             songpane::durationToken(self.safeValueForKey("durationText"))});
      });
}

}  // namespace
