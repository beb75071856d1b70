// The record button is an element only while enabled. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerRecordButton) {
  SafeCategoryBuilder("RecordButtonAccessibility", "RecordButton")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("RecordButton", "VLControl");
        m.validateClassHasInstanceMethod("VLControl", "enabled", {"bool", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value { return c.self().safeBoolForKey("enabled"); });
}

}  // namespace
