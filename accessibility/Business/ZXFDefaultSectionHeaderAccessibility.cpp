// A section header: read by its label, as a header. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kHeader = "Business.ZXFDefaultSectionHeader";

AX_PLUGIN_CLASSES(registerDefaultSectionHeader) {
  SafeCategoryBuilder("ZXFDefaultSectionHeaderAccessibility", kHeader)
      .validations(
          [](ValidationManager& m) { m.validateClassHasInstanceMethod(kHeader, "headerLabel", {"@", nullptr}); })
      .method("isAccessibilityElement", "B", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "@",
              [](Call& c) -> Value { return c.self().send("_accessibilityStringForLabelKeyValues:", "headerLabel"); })
      .method("accessibilityTraits", "Q",
              [](Call& c) -> Value { return c.super().unsignedValue() | vl::VLAccessibilityTraitHeader; });
}

}  // namespace
