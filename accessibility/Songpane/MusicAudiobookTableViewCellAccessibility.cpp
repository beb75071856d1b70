// An audiobook row: the four texts that other accessibility code of the
// host process stores on the cell. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAudiobookCell) {
  SafeCategoryBuilder("MusicAudiobookTableViewCellAccessibility", "MusicAudiobookTableViewCell")
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value self = c.self();
        return __VLAXStringForVariables(
            {_accessibilityValueForKey(self, "AXUnplayedString"), _accessibilityValueForKey(self, "AXTitleText"),
             _accessibilityValueForKey(self, "AXArtistText"), _accessibilityValueForKey(self, "AXDuration")});
      });
}

}  // namespace
