// Tool bar buttons of the platform tool bar read the tool that the tag of
// their target names; every other tool bar button in the process keeps its
// label. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/Inklayer/ToolTags.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;
using namespace inklayer;

const char* toolKey(int64_t tag) {
  switch (tag) {
    case kTextToolTag: return "tool.text.label";
    case kIntelligentSketchToolTag: return "tool.intel.sketch.label";
    case kVariableSketchToolTag: return "tool.var.sketch.label";
    case kDoodleToolTag: return "tool.doodle.label";
    case kSignatureToolTag: return "tool.signature.label";
    case kLoupeToolTag: return "tool.loupe.label";
    default: return nullptr;  // kUnlabelledToolTag among them
  }
}

AX_PLUGIN_CLASSES(registerToolbarButton) {
  SafeCategoryBuilder("VLToolbarButtonAccessibility__Inklayer__Viewloom", "VLToolbarButton")
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        if (const char* key = toolKey(anyTarget(c.self()).safeIntegerForKey("tag"))) return localized(key);
        return c.super();
      });
}

}  // namespace
