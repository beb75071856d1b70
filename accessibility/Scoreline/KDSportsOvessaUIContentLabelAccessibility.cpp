// The assistant's content label: the scoreboard's venue label answers a
// frame 10 points lower and 20 points shorter than its own. Main thread.
#include "accessibility/Scoreline/Scoreline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerContentLabel) {
  SafeCategoryBuilder("KDSportsOvessaUIContentLabelAccessibility", "OvessaUIContentLabel")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("KDSportsBaseballScoreboardView", "KDSportsPeriodicScoreboardView");
      })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        ZRRect frame = c.super().rectValue();
        if (_accessibilityValueForKey(c.self(), scoreline::kVenueLabelKey).boolValue()) {
          frame.origin.y += 10.0;
          frame.size.height -= 20.0;
        }
        return frame;
      });
}

}  // namespace
