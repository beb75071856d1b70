// A data-source row: one label from its title, its check mark's title (while
// the mark has a width) and its inactive note (while shown); the parts stop
// being elements of their own. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerDataProviderCell) {
  SafeCategoryBuilder("ZJDataProviderTableViewCellAccessibility", "ZJDataProviderTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("ZJDataProviderTableViewCell", "_checkmarkButton", "VLButton");
        m.validateClassHasInstanceVariable("ZJDataProviderTableViewCell", "_inactiveLabel", "VLLabel");
        m.validateClassIsKindOfClass("ZJDataProviderTableViewCell", "VLTableViewCell");
      })
      .method("_setupUI", "void()", [](Call& c) -> Value {
        c.super();
        for (const char* part : {"_inactiveLabel", "textLabel", "_checkmarkButton"})
          c.self().safeValueForKey(part).send("setIsAccessibilityElement:", false);
        return {};
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value self = c.self();
        const Value title = self.safeValueForKey("textLabel").safeStringForKey("text");
        const Value checkmark = self.safeValueForKey("_checkmarkButton");
        ZRRect checkmarkFrame;
        AXPerformSafeBlock([&] { checkmarkFrame = checkmark.send("frame").rectValue(); });
        const Value checkmarkTitle = checkmarkFrame.size.width > 0 ? checkmark.safeStringForKey("currentTitle") : Value();
        const Value inactive = self.safeValueForKey("_inactiveLabel");
        const Value inactiveText = inactive.isNil() || inactive.safeBoolForKey("hidden") ? Value() : inactive.send("accessibilityLabel");
        return __VLAXStringForVariables({title, checkmarkTitle, inactiveText});
      });
}

}  // namespace
