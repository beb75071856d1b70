// The album header: the shuffle button's label, the artwork as an element
// naming the album, and the title as a header; set whenever the host builds
// or updates them. Main thread.
#include "accessibility/Songpane/Songpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Writes labels and traits onto the header's subviews in one step,
// _accessibilityLoadAccessibilityInformation, and runs it again after the host creates the header
// or sets its title or artwork. This helper is the override for both setters: super runs first, so
// the reload sees the new content, and super's result is handed back. The artwork's label is
// composed from the title label's text at that moment, so it follows a title change only because
// the step is repeated.
Value reloading(Call& c) {
  const Value result = c.super();
  c.self().send("_accessibilityLoadAccessibilityInformation");
  return result;
}

AX_PLUGIN_CLASSES(registerAlbumHeader) {
  SafeCategoryBuilder("MusicAlbumsDetailTableHeaderViewAccessibility", "MusicAlbumsDetailTableHeaderView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("MusicAlbumsDetailTableHeaderView", "initWithReuseIdentifier:", {"object", "object", nullptr});
        m.validateClassHasInstanceVariable("MusicAlbumsDetailTableHeaderView", "_shuffleButton", "VLButton");
        m.validateClassHasInstanceVariable("MusicAlbumsDetailTableHeaderView", "_artworkView",
                                           "VYUSlantedTextPlaceholderArtworkView");
        m.validateClassHasInstanceMethod("MusicAlbumsDetailTableHeaderView", "setArtworkImage:", {"void", "object", nullptr});
      })
      .method("initWithReuseIdentifier:", "object(object)", [](Call& c) -> Value {
        // The message goes to the object super returned and not to c.self(), since an initializer
        // may hand back a different object.
        const Value header = c.super();
        header.send("_accessibilityLoadAccessibilityInformation");
        return header;
      })
      .method("setTitle:", "void(object)", reloading)
      .method("setArtworkImage:", "void(object)", reloading)
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        // super runs first so that its own loading cannot overwrite the values set below.
        c.super();
        const Value self = c.self();
        self.safeValueForKey("_shuffleButton").send("setAccessibilityLabel:", songpane::music("button.shuffle.text"));
        const Value title = self.safeValueForKey("_titleLabel");
        const Value artwork = self.safeValueForKey("_artworkView");
        artwork.send("setAccessibilityLabel:",
                     __VLAXStringForVariables({songpane::music("album.artwork.text"), title.send("accessibilityLabel")}));
        artwork.send("setIsAccessibilityElement:", true);
        // This assigns the traits outright, so the header trait replaces whatever the title label
        // had.
        title.send("setAccessibilityTraits:", vl::VLAccessibilityTraitHeader);
        return {};
      });
}

}  // namespace
