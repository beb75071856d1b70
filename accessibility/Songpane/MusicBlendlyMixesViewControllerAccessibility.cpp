// The automatic-mixes collection: each cell's play button is labelled when
// the host hands out the cell. Main thread.
#include "accessibility/Songpane/Songpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// Lets the host supply a mix cell, then labels the play button inside it before the collection
// view receives the cell. The label is set on every pass through this data source method, so a
// reused cell gets it again too.
AX_PLUGIN_CLASSES(registerMixes) {
  SafeCategoryBuilder("MusicBlendlyMixesViewControllerAccessibility", "MusicBlendlyMixesViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("MusicBlendlyMixesViewController", "collectionView:cellForItemAtIndexPath:",
                                         {"object", "object", "object", nullptr});
        m.validateClassHasInstanceMethod("_MusicBlendlyMixCollectionViewCell", "playButton", {"object", nullptr});
      })
      .method("collectionView:cellForItemAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        // super must run first because it produces the cell; the same object is returned, with
        // only its button's label changed.
        const Value cell = c.super();
        cell.safeValueForKey("playButton").send("setAccessibilityLabel:", songpane::own("blendly.play.button"));
        return cell;
      });
}

}  // namespace
