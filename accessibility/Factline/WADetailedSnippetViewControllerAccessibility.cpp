// The answer snippet's views and cells, each labelled with the answer item
// at its position: the answers' titles and lines in one flat sequence.
// Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <cstdint>

namespace {

using namespace ax;

bool isArray(const Value& value) { return value.isKindOfClass("QNArray"); }

// The item at the index: for each answer its title, then each line's text.
Value answerItem(const Value& controller, int64_t index) {
  if (index < 0) return {};
  const Value answers = controller.safeValueForKey("snippet").safeValueForKey("answers");
  if (!isArray(answers)) return {};
  int64_t position = 0;
  for (const Value& answer : arrayItems(answers)) {
    if (position++ == index) return answer.safeValueForKey("title");
    const Value lines = answer.safeValueForKey("lines");
    if (!isArray(lines)) continue;
    for (const Value& line : arrayItems(lines))
      if (position++ == index) return line.safeValueForKey("text");
  }
  return {};
}

void label(const Value& view, const Value& text) {
  view.send("setIsAccessibilityElement:", true);
  view.send("setAccessibilityLabel:", text);
}

AX_PLUGIN_CLASSES(registerDetailedSnippet) {
  SafeCategoryBuilder("WADetailedSnippetViewControllerAccessibility", "WADetailedSnippetViewController")
      .method("_accessibilityLabelForAnswerAtIndex:", "object(int64)",
              [](Call& c) -> Value { return answerItem(c.self(), c.arg(0).integerValue()); })
      .method("loadView", "void()",
              [](Call& c) -> Value {
                c.super();
                int64_t index = 0;
                for (const Value& view : arrayItems(c.self().safeValueForKey("_answerViews")))
                  label(view, c.self().send("_accessibilityLabelForAnswerAtIndex:", index++));
                return {};
              })
      .method("collectionView:cellForItemAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        const Value cell = c.super();
        if (cell.isNil()) return cell;
        const Value text = c.self().send("_accessibilityLabelForAnswerAtIndex:", c.arg(1).send("row").integerValue());
        label(cell, text);
        if (cell.isKindOfClass("WATextHeaderView"))
          cell.send("setAccessibilityTraits:", vl::VLAccessibilityTraitHeader);
        else if (cell.isKindOfClass("WAImageView") && plainText(text).empty())
          cell.send("setAccessibilityTraits:", vl::VLAccessibilityTraitImage);
        return cell;
      });
}

}  // namespace
