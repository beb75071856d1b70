// The watch picture: an element labelled with what the host set, or a
// generic watch label; no automatic image analysis. Main thread.
#include "accessibility/Wristpairsetup/Wristpairsetup.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerWatchView) {
  SafeCategoryBuilder("WXRWatchViewAccessibility", "WXRWatchView")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        if (Value set = c.self().send("accessibilityUserDefinedLabel"); !set.isNil()) return set;
        return accessibilityLocalizedString(Value("generic.watch.view"));
      })
      .method("_accessibilityMediaAnalysisOptions", "uint64()", [](Call&) -> Value { return uint64_t{0}; });
}

}  // namespace
