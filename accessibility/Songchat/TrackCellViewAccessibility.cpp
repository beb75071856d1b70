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
        m.validateClassHasInstanceMethod(kCell, "isNowPlaying", {"bool", nullptr});
        m.validateClassHasInstanceMethod(kCell, "title", {"object", nullptr});
        m.validateClassHasInstanceMethod(kCell, "artist", {"object", nullptr});
        m.validateClassHasInstanceMethod(kCell, "isExplicit", {"bool", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value& self = c.self();
        return __VLAXStringForVariables({self.safeBoolForKey("isNowPlaying") ? songchat::localized("now.playing") : Value(),
                                         self.safeValueForKey("title"), self.safeValueForKey("artist"),
                                         self.safeBoolForKey("isExplicit") ? songchat::localized("explicit") : Value()});
      })
      .method("accessibilityTraits", "uint64()",
              [](Call& c) -> Value { return c.super().unsignedValue() | vl::VLAccessibilityTraitButton; });
}

}  // namespace
