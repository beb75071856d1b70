// The avatar grid: each cell a button named by its avatar, the leading
// cells by the add position. Main thread.
#include "accessibility/Avatarface/Avatarface.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPuppetCollectionViewController) {
  SafeCategoryBuilder("PuppetCollectionViewControllerAccessibility", "PuppetCollectionViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("PuppetCollectionViewController", "_puppetCollectionView", "VLCollectionView");
        m.validateClassHasInstanceMethod("PuppetCollectionViewController", "numberOfPrecedingCells", {"int64", nullptr});
        m.validateClassHasInstanceMethod("PuppetCollectionViewController", "collectionView:cellForItemAtIndexPath:",
                                         {"object", "object", "object", nullptr});
        m.validateClassHasInstanceMethod("PuppetCollectionViewController", "avatarDataSource", {"object", nullptr});
        m.validateClassHasInstanceMethod("PuppetCollectionViewController", "recordIndexForIndexPath:",
                                         {"int64", "object", nullptr});
        m.validateClassHasInstanceMethod("ZKVAvatarRecordDataSource", "recordAtIndex:", {"object", "uint64", nullptr});
      })
      .method("collectionView:cellForItemAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        // The host builds the cell first, and what is set below replaces whatever a reused cell
        // still carried.
        const Value cell = c.super();
        const Value& indexPath = c.arg(1);
        cell.send("setIsAccessibilityElement:", true);
        // Starts as an unselected button; the selected trait is added by the cell's own
        // displaySelection: category.
        cell.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton);
        // With one preceding cell, row 0 gets the add label and row 1 is the first to reach the
        // record lookup.
        if (indexPath.safeIntegerForKey("row") < c.self().safeIntegerForKey("numberOfPrecedingCells")) {
          cell.send("setAccessibilityLabel:", avatarface::localized("reefdot.add"));
          return cell;
        }
        Value record;
        // The data source may throw for an index it does not hold. The record then stays nil and
        // the cell is still labelled, with what the utility says for nil.
        AXPerformSafeBlock([&] {
          // The host does the shift from row to record index, so the number of preceding cells is
          // not subtracted here.
          const Value index = c.self().send("recordIndexForIndexPath:", indexPath);
          record = c.self().safeValueForKey("avatarDataSource").send("recordAtIndex:", index);
        });
        cell.send("setAccessibilityLabel:", avatarface::avatarDescription(record));
        return cell;
      });
}

}  // namespace
