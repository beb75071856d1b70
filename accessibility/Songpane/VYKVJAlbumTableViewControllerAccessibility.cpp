// An album list: the artwork tap view is a button naming the album's artist
// and title. Main thread.
#include "accessibility/Songpane/Songpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Makes the artwork tap view a button whose label names the artist and title from the first
// collection of the list's query. This function does the whole job, and annotating wraps it for
// both overridden methods, so it runs after the view loads and again on each accessibility reload.
// The values are read afresh through the controller's data source each time.
void annotateArtwork(const Value& controller) {
  const Value tapView = controller.safeValueForKey("_tapView");
  // The cast turns anything that is not a QNArray into nil, so firstObject is never sent to an
  // object of another class.
  const Value collections = __VLAccessibilityCastAsClass(
      "QNArray", controller.safeValueForKey("dataSource").safeValueForKey("query").safeValueForKey("collections"));
  const Value item = collections.send("firstObject").safeValueForKey("representativeItem");
  const Value artist = item.send("valueForProperty:", songpane::VYMediaItemPropertyAlbumArtist);
  const Value title = item.send("valueForProperty:", songpane::VYMediaItemPropertyAlbumTitle);
  const Value format = songpane::music("album.artwork.text.full");
  // Without a localized format the label is set to nil; otherwise the artist is the first argument
  // and the title the second.
  tapView.send("setAccessibilityLabel:",
               format.isNil() ? Value() : Value(localizedStringWithFormat(plainText(format), {artist, title})));
  tapView.send("setIsAccessibilityElement:", true);
  // Or-ing keeps the tap view's existing traits, and repeated runs change nothing further.
  tapView.send("setAccessibilityTraits:",
               tapView.send("accessibilityTraits").unsignedValue() | vl::VLAccessibilityTraitButton);
  tapView.send("setAccessibilityHint:", songpane::music("album.artwork.cover.zoom.detail.hint"));
}

// super has to run first: under loadView it is what builds the views, and the tap view is looked
// up right after.
Value annotating(Call& c) {
  const Value result = c.super();
  annotateArtwork(c.self());
  return result;
}

AX_PLUGIN_CLASSES(registerAlbumTable) {
  SafeCategoryBuilder("VYKVJAlbumTableViewControllerAccessibility", "VYKVJAlbumTableViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("VYKVJAlbumTableViewController", "_tapView", "VLView");
        m.validateClassIsKindOfClass("VYKVJAlbumTableViewController", "VYUDataSourceViewController");
        m.validateClassHasInstanceMethod("VYUDataSourceViewController", "dataSource", {"object", nullptr});
        m.validateClassHasInstanceMethod("VYUQueryDataSource", "query", {"object", nullptr});
        m.validateClassHasInstanceMethod("VYMediaQuery", "collections", {"object", nullptr});
      })
      .method("loadView", "void()", annotating)
      .method("_accessibilityLoadAccessibilityInformation", "void()", annotating);
}

}  // namespace
