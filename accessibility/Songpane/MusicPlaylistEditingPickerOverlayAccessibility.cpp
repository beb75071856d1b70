// The playlist-editing overlay (tablets): each new accessory view is the
// add-to-playlist button. Main thread.
#include "accessibility/Songpane/Songpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Makes each accessory view the overlay creates an accessibility element with the button trait and
// a localized label. super creates the view, and the attributes are in place before the host
// receives it.
AX_PLUGIN_CLASSES(registerPickerOverlay) {
  SafeCategoryBuilder("MusicPlaylistEditingPickerOverlayAccessibility", "MusicPlaylistEditingPickerOverlay")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("MusicPlaylistEditingPickerOverlay", "newAccessoryView", {"object", nullptr});
      })
      .method("newAccessoryView", "object()", [](Call& c) -> Value {
        const Value view = c.super();
        view.send("setIsAccessibilityElement:", true);
        // The traits are assigned, not or-ed, so button is the only one set.
        view.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton);
        view.send("setAccessibilityLabel:", songpane::music("add.to.playlist"));
        return view;
      });
}

}  // namespace
