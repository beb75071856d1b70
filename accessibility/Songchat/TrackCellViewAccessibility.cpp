// A track cell: a button read as now playing (when it is), title, artist
// and explicit (when it is). Main thread.
#include "accessibility/Songchat/Songchat.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kCell = "Songchat.TrackCellView";

AX_PLUGIN_CLASSES(registerTrackCellView) {
  SafeCategoryBuilder("TrackCellViewAccessibility", kCell)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kCell, "isNowPlaying", {"B", nullptr});
        m.validateClassHasInstanceMethod(kCell, "title", {"@", nullptr});
        m.validateClassHasInstanceMethod(kCell, "artist", {"@", nullptr});
        m.validateClassHasInstanceMethod(kCell, "isExplicit", {"B", nullptr});
      })
      .method("isAccessibilityElement", "B", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "@", [](Call& c) -> Value {
        const Value& self = c.self();
        return __VLAXStringForVariables({self.safeBoolForKey("isNowPlaying") ? songchat::localized("now.playing") : Value(),
                                         self.safeValueForKey("title"), self.safeValueForKey("artist"),
                                         self.safeBoolForKey("isExplicit") ? songchat::localized("explicit") : Value()});
      })
      .method("accessibilityTraits", "Q",
              [](Call& c) -> Value { return c.super().unsignedValue() | vl::VLAccessibilityTraitButton; });
}

}  // namespace
