// The favourites picker: the screen reader's view is refreshed after the
// editing mode changes. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kPicker = "QKFavoritesPickerView";

AX_PLUGIN_CLASSES(registerFavoritesPickerView) {
  SafeCategoryBuilder("QKFavoritesPickerViewAccessibility", kPicker)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kPicker, "setEditing: animated:", {"void", "bool", "bool", nullptr});
      })
      .method("setEditing:animated:", "void(bool, bool)", [](Call& c) -> Value {
        c.super();
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        return {};
      });
}

}  // namespace
