// The related store items row: each cell handed out carries its item's
// artist name, and the row's collection view is marked for
// VideosVLCollectionViewAccessibility.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerRelatedStoreItemsCollectionViewController) {
  SafeCategoryBuilder("VideosRelatedStoreItemsCollectionViewControllerAccessibility",
                      "VideosRelatedStoreItemsCollectionViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VideosRelatedStoreItemsCollectionViewController",
                                         "collectionView: cellForItemAtIndexPath:", {"object", "object", "object", nullptr});
      })
      .method("collectionView:cellForItemAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        Value cell = c.super();
        const Value self = c.self();
        const Value indexPath = c.arg(1);
        // An index beyond the items raises inside: the cell keeps what it had.
        AXPerformSafeBlock([&] {
          const Value items = __VLAccessibilityCastAsClass("QNArray", self.safeValueForKey("relatedItems"));
          const Value item = __VLAccessibilitySafeClass(
              "RWLookupItem", items.send("objectAtIndex:", indexPath.safeUnsignedIntegerForKey("item")));
          _accessibilitySetRetainedValue(cell, item.safeValueForKey("artistName"), "AXArtistName");
        });
        return cell;
      })
      .method("_createCollectionView", "object()", [](Call& c) -> Value {
        Value collectionView = c.super();
        collectionView.send("setAccessibilityIdentifier:", "AXRelatedStoreItems");
        return collectionView;
      })
      .method("_accessibilityDescendantElementAtIndexPathIsValid:", "bool(object)",
              [](Call& c) -> Value { return !c.arg(0).isNil(); });
}

}  // namespace
