// A section header: its left label is a header. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSectionHeader) {
  SafeCategoryBuilder("XRSectionHeaderViewAccessibility", "XRSectionHeaderView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("XRSectionHeaderView", "_leftLabel", "XRLabel");
        m.validateClassHasInstanceMethod("XRSectionHeaderView", "initWithFrame:", {"object", "struct ZRRect", nullptr});
      })
      .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
        const Value header = c.super();
        header.safeValueForKey("_leftLabel").send("setAccessibilityTraits:", vl::VLAccessibilityTraitHeader);
        return header;
      });
}

}  // namespace
