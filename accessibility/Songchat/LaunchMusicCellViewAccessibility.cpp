// The cell that opens the music app: a button read by its caption. Main
// thread.
#include "accessibility/Songchat/Songchat.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kCell = "Songchat.LaunchMusicCellView";

AX_PLUGIN_CLASSES(registerLaunchMusicCellView) {
  SafeCategoryBuilder("LaunchMusicCellViewAccessibility", kCell)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kCell, "accessibilityLaunchMusicLabel", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return c.self().safeValueForKey("accessibilityLaunchMusicLabel").send("accessibilityLabel");
      })
      .method("accessibilityTraits", "uint64()",
              [](Call& c) -> Value { return c.super().unsignedValue() | vl::VLAccessibilityTraitButton; });
}

}  // namespace
