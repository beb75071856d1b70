// Alignment segments read their alignment as soon as their tags are set.
// Main thread.
#include "accessibility/Inklayer/AlignmentTags.h"
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSegmentedCtrl) {
  SafeCategoryBuilder("RYSegmentedCtrlAccessibility", "RYSegmentedCtrl")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYSegmentedCtrl", "setTag: forSegment:", {"void", "int64", "uint64", nullptr});
        m.validateClassHasInstanceMethod("RYSegmentedCtrl", "segmentAtIndex:", {"object", "uint64", nullptr});
      })
      .method("setTag:forSegment:", "void(int64, uint64)", [](Call& c) -> Value {
        c.super();
        Value segment;
        AXPerformSafeBlock([&] { segment = c.self().send("segmentAtIndex:", c.arg(1)); });
        const char* key = inklayer::alignmentKey(c.arg(0).integerValue());
        if (!key) return {};
        const Value text = inklayer::localized(key);
        if (!plainText(text).empty()) segment.send("setAccessibilityLabel:", text);
        return {};
      });
}

}  // namespace
