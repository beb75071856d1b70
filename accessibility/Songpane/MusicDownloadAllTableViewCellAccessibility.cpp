// The download-all row: two children, its content view labelled by its
// title and the offer button; built on the first request and kept for the
// cell's life. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

// Answers the cell's accessibility children from a stored array and builds that array when none is
// stored: the content view first, the offer button second, each only if present. Building also
// makes the content view an element and copies the title label's text onto it. The array is kept
// on the cell under the shared children key, so later requests return before any of this work.
AX_PLUGIN_CLASSES(registerDownloadAllCell) {
  SafeCategoryBuilder("MusicDownloadAllTableViewCellAccessibility", "MusicDownloadAllTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClass("MusicDownloadAllTableViewCellContentView");
        m.validateClass("GWUIItemOfferButton");
        m.validateClass("MusicTableViewCell");
        m.validateClassHasInstanceMethod("MusicTableViewCell", "cellContentView", {"object", nullptr});
        m.validateClassHasInstanceVariable("MusicDownloadAllTableViewCellContentView", "_titleLabel", "VLLabel");
        m.validateClassHasInstanceVariable("MusicDownloadAllTableViewCellContentView", "_itemOfferButton",
                                           "GWUIItemOfferButton");
      })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        // Any non-nil value under the key is returned as it is, so the title is read only while
        // building.
        if (Value cached = _accessibilityValueForKey(c.self(), kVLAccessibilityStorageKeyChildren); !cached.isNil())
          return cached;
        std::vector<Value> children;
        const Value content = c.self().safeValueForKey("cellContentView");
        if (!content.isNil()) {
          // The cast gives nil for anything that is not a VLLabel, and the content view then keeps
          // the label it had.
          const Value title = __VLAccessibilityCastAsClass("VLLabel", content.safeValueForKey("_titleLabel"));
          if (!title.isNil()) content.send("setAccessibilityLabel:", title.send("accessibilityLabel"));
          content.send("setIsAccessibilityElement:", true);
          children.push_back(content);
        }
        // The button is looked up on the content view, not on the cell.
        if (Value offer = content.safeValueForKey("_itemOfferButton"); !offer.isNil()) children.push_back(offer);
        // The vector is moved from here, so children must not be read after this line.
        const Value list = makeArray(std::move(children));
        _accessibilitySetRetainedValue(c.self(), list, kVLAccessibilityStorageKeyChildren);
        return list;
      });
}

}  // namespace
