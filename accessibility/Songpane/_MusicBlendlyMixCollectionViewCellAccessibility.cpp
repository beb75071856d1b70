// An automatic-mix cell: one button labelled with its state, title, basis
// and artists, activated at its play button. Main thread.
#include "accessibility/Songpane/Songpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Describes a mix cell as a button and sends its activation to the play button inside it. The
// label is put together on each request from the play state, the title and the two caption labels,
// so it needs no update when playback starts or stops. The traits are the button bit alone,
// without super's.
AX_PLUGIN_CLASSES(registerMixCell) {
  SafeCategoryBuilder("_MusicBlendlyMixCollectionViewCellAccessibility", "_MusicBlendlyMixCollectionViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("_MusicBlendlyMixCollectionViewCell", "isPlaying", {"bool", nullptr});
        m.validateClassHasInstanceMethod("_MusicBlendlyMixCollectionViewCell", "title", {"object", nullptr});
        m.validateClassHasInstanceVariable("_MusicBlendlyMixCollectionViewCell", "_basedOnLabel", "VLLabel");
        m.validateClassHasInstanceVariable("_MusicBlendlyMixCollectionViewCell", "_artistsLabel", "VLLabel");
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value self = c.self();
        // A playing mix reads as now playing, title, basis, artists. When it is not playing the
        // first part is nil, so the title is the first text heard.
        return __VLAXStringForVariables({self.safeBoolForKey("isPlaying") ? songpane::own("now.playing") : Value(),
                                         self.safeValueForKey("title"),
                                         self.safeValueForKey("_basedOnLabel").send("accessibilityLabel"),
                                         self.safeValueForKey("_artistsLabel").send("accessibilityLabel")});
      })
      .method("accessibilityActivationPoint", "struct ZRPoint()", [](Call& c) -> Value {
        const Value playButton = c.self().safeValueForKey("playButton");
        // Without a play button the cell is activated where it is, not at
        // the screen's origin.
        if (playButton.isNil()) return c.super();
        // The point is asked of the button each time, so it follows the button when layout or
        // scrolling moves it. Activation points are in screen coordinates, so it can be returned
        // without conversion.
        return playButton.send("accessibilityActivationPoint").pointValue();
      })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; });
}

}  // namespace
