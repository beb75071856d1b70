// A media cell's content: now playing, the three emphasized texts and the
// explicit mark; disabled while the host shows it so. Main thread.
#include "accessibility/Songpane/Songpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Composes a media cell's label from two parts that can also be asked for separately: the
// now-playing text and everything else. accessibilityLabel requests both by message to self, so a
// category that overrides one part, as the flip-side playlist content does, changes the full label
// without overriding it. kPlaying is the one playback state that produces the now-playing text.
constexpr int32_t kPlaying = 1;

AX_PLUGIN_CLASSES(registerMediaContent) {
  SafeCategoryBuilder("MusicMediaTableViewCellContentViewAccessibility", "MusicMediaTableViewCellContentView")
      .validations([](ValidationManager& m) {
        const char* cls = "MusicMediaTableViewCellContentView";
        m.validateClassHasInstanceMethod(cls, "playbackState", {"int64", nullptr});
        m.validateClassHasInstanceMethod(cls, "isDisplayingAsDisabled", {"bool", nullptr});
        m.validateClassHasInstanceMethod(cls, "isExplicitTrack", {"bool", nullptr});
        m.validateClassHasInstanceVariable(cls, "_titleEmphasizedText", "VYUEmphasizedText");
        m.validateClassHasInstanceVariable(cls, "_subtitleEmphasizedText", "VYUEmphasizedText");
        m.validateClassHasInstanceVariable(cls, "_detailEmphasizedText", "VYUEmphasizedText");
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        // The now-playing part goes first, so it is heard before the title.
        return __VLAXStringForVariables({c.self().send("accessibilityNowPlayingString"),
                                         c.self().send("accessibilityLabelWithoutNowPlayingString")});
      })
      .method("accessibilityNowPlayingString", "object()", [](Call& c) -> Value {
        // A state of 1 gives the localized text; 0, 2 or any other value gives nil, which leaves
        // the label to the media texts.
        return c.self().safeIntForKey("playbackState") == kPlaying ? songpane::own("now.playing") : Value();
      })
      .method("accessibilityLabelWithoutNowPlayingString", "object()", [](Call& c) -> Value {
        const Value self = c.self();
        // The explicit mark is last here, and nil for a track without it. The album track and
        // flip-side playlist categories place the track number before this whole answer and the
        // duration after it, so the mark is heard ahead of the duration.
        return __VLAXStringForVariables({self.safeValueForKey("_titleEmphasizedText").send("accessibilityLabel"),
                                         self.safeValueForKey("_subtitleEmphasizedText").send("accessibilityLabel"),
                                         self.safeValueForKey("_detailEmphasizedText").send("accessibilityLabel"),
                                         self.safeBoolForKey("isExplicitTrack") ? songpane::own("explicit") : Value()});
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        // The disabled bit is or-ed into super's traits on each request, so it disappears by
        // itself once the host shows the cell as enabled.
        uint64_t traits = c.super().unsignedValue();
        if (c.self().safeBoolForKey("isDisplayingAsDisabled")) traits |= vl::VLAccessibilityTraitNotEnabled;
        return traits;
      });
}

}  // namespace
