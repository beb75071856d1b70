// The module collection controller: loading its accessibility information
// reaches every current module; populating modules reloads live objects.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerModuleCollectionViewController) {
  SafeCategoryBuilder("YTUIModuleCollectionViewControllerAccessibility", "YTUIModuleCollectionViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("YTUIModuleCollectionViewController", "_populateModuleViewControllers",
                                         {"void", nullptr});
        m.validateClassHasInstanceVariable("YTUIModuleCollectionViewController", "_currentModules", "QNHashTable");
      })
      .method("_populateModuleViewControllers", "void()", [](Call& c) -> Value {
        c.super();
        VLAccessibilityInformationLoader::shared().setNeedsLoadAccessibilityInformation();
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value modules = __VLAccessibilityCastAsClass("QNHashTable", c.self().safeValueForKey("_currentModules"));
        for (const Value& module : arrayItems(modules.send("allObjects")))
          module.send("_accessibilityLoadAccessibilityInformation");
        return {};
      });
}

}  // namespace
