// A sample row: value, date and source name in one label. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerDataCell) {
  SafeCategoryBuilder("ZJDataTableViewCellAccessibility", "ZJDataTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("ZJDataTableViewCell", "source", {"object", nullptr});
        m.validateClassHasInstanceMethod("ZJDataTableViewCell", "displayValue", {"object", nullptr});
        m.validateClassHasInstanceMethod("ZJDataTableViewCell", "dateString", {"object", nullptr});
        m.validateClassHasInstanceMethod("WJSource", "name", {"object", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value self = c.self();
        return __VLAXStringForVariables({self.safeStringForKey("displayValue"), self.safeStringForKey("dateString"),
                                         self.safeValueForKey("source").safeStringForKey("name")});
      });
}

}  // namespace
