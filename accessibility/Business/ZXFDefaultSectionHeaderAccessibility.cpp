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
          [](ValidationManager& m) { m.validateClassHasInstanceMethod(kHeader, "headerLabel", {"object", nullptr}); })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return c.self().send("_accessibilityStringForLabelKeyValues:", "headerLabel"); })
      .method("accessibilityTraits", "uint64()",
              [](Call& c) -> Value { return c.super().unsignedValue() | vl::VLAccessibilityTraitHeader; });
}

}  // namespace
