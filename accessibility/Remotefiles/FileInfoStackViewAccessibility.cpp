// The file information stack view: installed without checks or overrides.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

AX_PLUGIN_CLASSES(registerFileInfoStackView) {
  ax::SafeCategoryBuilder("FileInfoStackViewAccessibility", "FileInfoStackView");
}

}  // namespace
