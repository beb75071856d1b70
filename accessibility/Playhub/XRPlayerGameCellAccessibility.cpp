// A player's game cell: the game name, then statistics and date. Main thread.
#include "accessibility/Playhub/Playhub.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPlayerGameCell) {
  SafeCategoryBuilder("XRPlayerGameCellAccessibility", "XRPlayerGameCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XRPlayerGameCell", "statsLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("XRPlayerGameCell", "dateLabel", {"object", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return __VLAXStringForVariables(
            {c.super(), playhub::labelOf(c.self(), "statsLabel"), playhub::labelOf(c.self(), "dateLabel")});
      });
}

}  // namespace
