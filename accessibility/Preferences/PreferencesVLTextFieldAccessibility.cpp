// The dictation field of the pronunciation editor speaks its value as the
// phonemes it holds while its cell shows phonemes. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/SystemUI.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTextField) {
  SafeCategoryBuilder("PreferencesVLTextFieldAccessibility", "VLTextField")
      .validations([](ValidationManager&) {})
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        Value value = c.super();
        if (value.isNil()) return value;
        if (c.self().safeStringForKey("accessibilityIdentifier").stringOr() !=
            "VLAccessibilityPronunciationEditorDictationCell")
          return value;
        const Value cellClass = AXSafeClassFromString("VLTableViewCell");
        if (cellClass.isNil()) return value;
        const Value cell = c.self().send("_accessibilityAncestorIsKindOf:", cellClass);
        if (!cell.safeBoolForKey("showsPhonemes")) return value;
        // A copy: the host's own attributed value stays as it is.
        auto attributed = AXAttributedString::make("");
        if (auto own = value.as<AXAttributedString>()) attributed->appendAttributedString(*own);
        else attributed->appendString(plainText(value));
        attributed->setAttribute(vl::AXVLAccessibilitySpeechAttributePhonemeSubstitution, value);
        return Value(attributed);
      });
}

}  // namespace
