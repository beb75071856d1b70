// The related store items row: its non-cell subviews (a header) are extra
// items of the row and do not count into its top inset.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

bool isRelatedItemsRow(const Value& view) {
  return view.send("accessibilityIdentifier").isEqual("AXRelatedStoreItems");
}

// The row's subviews that are not cells; nil when subviews is no array.
Value nonCellSubviews(const Value& view) {
  const Value subviews = __VLAccessibilityCastAsClass("QNArray", view.safeValueForKey("subviews"));
  if (subviews.isNil()) return {};
  std::vector<Value> found;
  for (const Value& sub : arrayItems(subviews))
    if (!sub.isKindOfClass("VLCollectionViewCell")) found.push_back(sub);
  return makeArray(std::move(found));
}

AX_PLUGIN_CLASSES(registerVLCollectionView) {
  SafeCategoryBuilder("VideosVLCollectionViewAccessibility", "VLCollectionView")
      .method("_accessibilityContentInset", "struct VLEdgeInsets()", [](Call& c) -> Value {
        VLEdgeInsets inset = c.super().insetsValue();
        if (!isRelatedItemsRow(c.self())) return inset;
        for (const Value& sub : arrayItems(nonCellSubviews(c.self()))) inset.top -= sub.safeZRRectForKey("frame").size.height;
        return inset;
      })
      .method("_accessibilityOtherCollectionViewItems", "object()", [](Call& c) -> Value {
        const Value inherited = c.super();
        if (!isRelatedItemsRow(c.self())) return inherited;
        const Value extras = nonCellSubviews(c.self());
        if (extras.isNil()) return inherited;
        Value items = makeMutableArray();
        for (const Value& sub : arrayItems(extras))
          if (!inherited.send("containsObject:", sub).boolValue()) items.send("ax_enqueueObject:", sub);
        for (const Value& item : arrayItems(inherited)) items.send("addObject:", item);
        return items;
      })
      .method("_accessibilityOpaqueElementScrollsContentIntoView", "bool()", [](Call&) -> Value { return true; });
}

}  // namespace
