// The language picker: each row's label speaks in the language that its
// text is written in (the text framework's language attribute of its first
// character). Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Panes.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerLanguageViewController) {
  SafeCategoryBuilder("KQLanguageViewControllerAccessibility", "KQLanguageViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("KQLanguageViewController", "tableView: cellForRowAtIndexPath:",
                                         {"object", "object", "object", nullptr});
      })
      .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        const Value cell = c.super();
        const Value label = cell.safeValueForKey("textLabel");
        const auto text = label.safeValueForKey("attributedText").as<AXAttributedString>();
        // Without a first character there are no attributes to read.
        if (!text || text->string().empty()) return cell;
        Value language;
        for (const AXAttributedString::Run& run : text->runs())
          if (run.key == vl::kZHLanguageAttributeName && run.range.location == 0 && run.range.length > 0) language = run.value;
        label.send("setAccessibilityLanguage:", language);
        return cell;
      });
}

}  // namespace
