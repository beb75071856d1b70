// The application's name.
#include "accessibility/Appmarket/Appmarket.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

AX_PLUGIN_CLASSES(registerApplication) {
  ax::SafeCategoryBuilder("VLAppmarketApplicationAccessibility", "VLApplication")
      .method("accessibilityLabel", "object()",
              [](ax::Call&) -> ax::Value { return appmarket::localized("application.name"); });
}

}  // namespace
