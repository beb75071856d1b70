#include "accessibility/Queueahead/Queueahead.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Strings.h"

#include <algorithm>

extern "C" AX_EXPORT ax::Value accessibilityLabelFromSortedLabelsInsideView(const ax::Value& view) {
  using namespace ax;
  const Value checked = __VLAccessibilityCastAsClass("VLView", view);
  if (checked.isNil()) return {};
  std::vector<Value> labels;
  checked.send("_enumerateDescendentViews:", makeBlock([&labels](const Args& args) -> Value {
                 if (!args.empty() && args[0].isKindOfClass("VLLabel")) labels.push_back(args[0]);
                 return {};
               }));
  std::stable_sort(labels.begin(), labels.end(), [](const Value& a, const Value& b) {
    return a.send("accessibilityCompareGeometry:", b).integerValue() < 0;
  });
  return VLAXLabelForElements(makeArray(std::move(labels)));
}
