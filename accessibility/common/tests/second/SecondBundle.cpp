// A second bundle that exports a localizer of the same name as the sample's,
// and a plain category that takes effect at load.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

Value localized(const Value& key) {
  return plugin::localizedString(plugin::bundleOfClass("AXPatternSecondGlue"), key);
}

AX_PLUGIN_CLASSES(registerSecond) {
  plugin::defineGlueClass({"AXPatternSecondGlue", [] {}});
  PlainCategory("QNObject").method("_axSecondHelper", "object()", [](Call&) -> Value { return localized("sample.label"); });
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) { return localized(key); }
