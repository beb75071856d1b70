// A turn-based participant: top text, name and bottom text as one element. Main thread.
#include "accessibility/Playhub/Playhub.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerXRTurnParticipantCell) {
  SafeCategoryBuilder("XRTurnParticipantCellAccessibility", "XRTurnParticipantCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XRTurnParticipantCell", "topLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("XRTurnParticipantCell", "bottomLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("XRBasePlayerCell", "nameLabel", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return playhub::joinedLabels(c.self(), {"topLabel", "nameLabel", "bottomLabel"}); });
}

}  // namespace
