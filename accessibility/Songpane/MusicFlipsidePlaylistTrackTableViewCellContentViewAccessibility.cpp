// A playlist track's content: the media cell's answers, with the track
// number before the media texts and the duration after them. Derived from
// the media cell content category. Main thread.
#include "accessibility/Songpane/Songpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerFlipsidePlaylistContent) {
  SafeCategoryBuilder("MusicFlipsidePlaylistTrackTableViewCellContentViewAccessibility",
                      "MusicFlipsidePlaylistTrackTableViewCellContentView", "MusicMediaTableViewCellContentViewAccessibility")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("MusicFlipsidePlaylistTrackTableViewCellContentView",
                                     "MusicMediaTableViewCellContentView");
        m.validateClassHasInstanceMethod("MusicFlipsidePlaylistTrackTableViewCellContentView", "trackNumberText",
                                         {"object", nullptr});
        m.validateClassHasInstanceMethod("MusicFlipsidePlaylistTrackTableViewCellContentView", "durationText",
                                         {"object", nullptr});
      })
      .method("accessibilityLabelWithoutNowPlayingString", "object()", [](Call& c) -> Value {
        // super: the media cell content category's answer, installed below this one.
        return __VLAXStringForVariables({c.self().safeValueForKey("trackNumberText"), c.super(),
                                         songpane::durationToken(c.self().safeValueForKey("durationText"))});
      });
}

}  // namespace
