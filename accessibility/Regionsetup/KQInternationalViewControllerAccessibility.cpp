// The preferred-languages list: each row is tagged with its language code
// (the device's languages by their row specifiers, "pt" as "pt-BR"). Main
// thread.
#include "accessibility/Regionsetup/Regionsetup.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerInternationalViewController) {
  SafeCategoryBuilder("KQInternationalViewControllerAccessibility", "KQInternationalViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("KQInternationalViewController", "updateCell: forPreferredLanguageAtIndex:",
                                         {"void", "object", "uint64", nullptr});
        m.validateClassHasInstanceMethod("KQInternationalViewController", "updatedOrvaneLanguages", {"object", nullptr});
        m.validateClassHasInstanceMethod("KQInternationalViewController", "tableView: cellForRowAtIndexPath:",
                                         {"object", "object", "object", nullptr});
      })
      .method("updateCell:forPreferredLanguageAtIndex:", "void(object, uint64)", [](Call& c) -> Value {
        c.super();
        Value languages = __VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKey("updatedOrvaneLanguages"));
        if (languages.isNil()) languages = AXSafeClassFromString("QNLocale").send("preferredLanguages");
        const std::vector<Value> items = arrayItems(languages);
        const uint64_t index = c.arg(1).unsignedValue();
        if (index < items.size()) regionsetup::tagLanguageCell(c.arg(0), items[index]);
        return {};
      })
      .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        const Value cell = c.super();
        const Value indexPath = c.arg(1);
        Value code;
        if (indexPath.safeIntegerForKey("section") == kDeviceLanguageSection) {
          const Value list = __VLAccessibilityCastAsClass("KZListController", c.self());
          const Value row = list.send("indexForIndexPath:", indexPath);
          AXPerformSafeBlock([&] {
            const Value specifier =
                __VLAccessibilityCastAsClass("KZSpecifier", c.self().safeValueForKey("_specifiers").send("objectAtIndex:", row));
            code = specifier.send("name");
          });
        }
        if (code.isEqual(Value("pt"))) code = Value("pt-BR");
        regionsetup::tagLanguageCell(cell, code);
        return cell;
      });
}

}  // namespace
