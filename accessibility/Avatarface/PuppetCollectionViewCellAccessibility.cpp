// A grid cell is a button, selected while the host shows it selected.
// Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPuppetCollectionViewCell) {
  SafeCategoryBuilder("PuppetCollectionViewCellAccessibility", "PuppetCollectionViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("PuppetCollectionViewCell", "displaySelection:", {"void", "bool", nullptr});
      })
      .method("displaySelection:", "void(bool)", [](Call& c) -> Value {
        c.super();
        c.self().send("setAccessibilityTraits:",
                      vl::VLAccessibilityTraitButton | (c.arg(0).boolValue() ? vl::VLAccessibilityTraitSelected : 0));
        return {};
      });
}

}  // namespace
