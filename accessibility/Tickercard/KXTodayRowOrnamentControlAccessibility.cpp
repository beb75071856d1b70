// The row's ornament control is part of the row's one element, never one of its own.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerRowOrnamentControl) {
  SafeCategoryBuilder("KXTodayRowOrnamentControlAccessibility", "KXTodayRowOrnamentControl")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; });
}

}  // namespace
