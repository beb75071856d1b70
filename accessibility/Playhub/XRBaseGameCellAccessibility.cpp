// A game cell: one element labelled with the game name. Main thread.
#include "accessibility/Playhub/Playhub.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerXRBaseGameCell) {
  SafeCategoryBuilder("XRBaseGameCellAccessibility", "XRBaseGameCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XRBaseGameCell", "nameLabel", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return playhub::labelOf(c.self(), "nameLabel"); });
}

}  // namespace
