// A sketch message: its label counts the strokes per colour, each colour by
// its spoken form. Main thread.
#include "accessibility/Sketchtap/Sketchtap.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <utility>
#include <vector>

namespace {

using namespace ax;
using sketchtap::localized;

// Colour counts keyed by colour: equal colours (the same components) share one count. Kept as
// [colour, count] pairs because the runtime's dictionaries key by string.
using ColorCounts = std::vector<std::pair<Value, int64_t>>;

void increment(ColorCounts& counts, const Value& color) {
  for (auto& [key, count] : counts)
    if (key.isEqual(color) || vl::VLAccessibilityColorEqualToColor(key, color)) {
      ++count;
      return;
    }
  counts.emplace_back(color, 1);
}

Value countsAsArray(const ColorCounts& counts) {
  std::vector<Value> pairs;
  for (const auto& [color, count] : counts) pairs.push_back(makeArray({color, count}));
  return makeArray(std::move(pairs));
}

AX_PLUGIN_CLASSES(registerSketchMessage) {
  SafeCategoryBuilder("HVSketchMessageAccessibility", "HVSketchMessage")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("HVSketchMessage", "HVMessage");
        m.validateClassHasInstanceMethod("HVMessage", "color", {"object", nullptr});
        m.validateClassHasInstanceMethod("HVSketchMessage", "strokes", {"object", nullptr});
        m.validateClassHasInstanceMethod("HVSketchMessage", "colorsInMessage", {"object", nullptr});
        m.validateClassHasInstanceMethod("HVSketchMessage", "numberOfColors", {"uint64", nullptr});
        m.validateClassHasInstanceMethod("HVSketchMessage", "hasMultipleColors", {"bool", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        Value strokes = c.self().send("_accessibilityStrokeDescription");
        if (strokes.isNil()) strokes = Value("");
        return Value(localizedStringWithFormat(plainText(localized("sketch.message")), {strokes}));
      })
      .method("_accessibilityMessageTypeString", "object()", [](Call&) -> Value { return localized("sketch"); })
      .method("_accessibilityStrokeDescription", "object()", [](Call& c) -> Value {
        const Value strokes = __VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKey("strokes"));
        ColorCounts counts;
        const size_t n = arrayItems(strokes).size();
        for (size_t i = 0; i < n; ++i) {
          const Value color = c.self().send("_accessibilityColorOfStroke:", static_cast<uint64_t>(i));
          if (!color.isNil()) increment(counts, color);
        }
        if (counts.empty()) return {};
        return c.self().send("_accessibilityStringForColorCounts:", countsAsArray(counts));
      })
      .method("_accessibilityColorOfStroke:", "object(uint64)", [](Call& c) -> Value {
        const Value self = c.self();
        if (!self.safeBoolForKey("hasMultipleColors")) return self.safeValueForKey("color");
        const uint64_t index = c.arg(0).unsignedValue();
        Value color;
        AXPerformSafeBlock([&] {
          if (index < self.safeUnsignedIntegerForKey("numberOfColors"))
            color = self.safeArrayForKey("_colorsInMessage").send("objectAtIndex:", index);
        });
        return color;
      })
      // The counts as an array of [colour, count] pairs, in order of first appearance.
      .method("_accessibilityStringForColorCounts:", "object(object)", [](Call& c) -> Value {
        Value text("");
        for (const Value& pair : arrayItems(c.arg(0))) {
          const std::vector<Value> entry = arrayItems(pair);
          if (entry.size() != 2) continue;
          const Value count(localizedStringWithFormat(plainText(localized("stroke.color.description")), {entry[1]}));
          text = __VLAXStringForVariables({text, count, entry[0].send("axColorStringForSpeaking")});
        }
        return text;
      });
}

}  // namespace
