// The palette colours carry their names: the annotation framework's palette
// constructors and the platform's white and black (for every caller in the
// process) answer colours labelled with their names. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

struct PaletteColor {
  const char* constructor;
  const char* key;
};

constexpr PaletteColor kPaletteColors[] = {
    {"ryColorPickerRed", "color.picker.red"},       {"ryColorPickerOrange", "color.picker.orange"},
    {"ryColorPickerYellow", "color.picker.yellow"}, {"ryColorPickerGreen", "color.picker.green"},
    {"ryColorPickerBlue", "color.picker.blue"},     {"ryColorPickerPurple", "color.picker.purple"},
    {"whiteColor", "color.picker.white"},           {"blackColor", "color.picker.black"},
};

AX_PLUGIN_CLASSES(registerPaletteColors) {
  SafeCategoryBuilder category("VLColorAccessibility__Inklayer__Viewloom", "VLColor");
  for (const PaletteColor& color : kPaletteColors) {
    const char* key = color.key;
    category.classMethod(color.constructor, "object()", [key](Call& c) -> Value {
      Value made;
      AXPerformSafeBlock([&] { made = c.super(); });
      made.send("setAccessibilityLabel:", inklayer::localized(key));
      return made;
    });
  }
}

}  // namespace
