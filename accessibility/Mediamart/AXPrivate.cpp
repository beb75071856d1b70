// The plain category QNObject(AXPrivate): in effect as soon as the bundle is
// loaded, without validation. Any object answers no content language and
// reloads its strings through reloadStrings, which does nothing unless the
// host class has its own.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAXPrivate) {
  PlainCategory("QNObject")
      .method("_accessibilityContentLanguage", "object()", [](Call&) -> Value { return {}; })
      .method("reloadStrings", "void()", [](Call&) -> Value { return {}; })
      .method("_accessibilityReloadMediaStrings", "void()", [](Call& c) -> Value {
        c.self().send("reloadStrings");
        return {};
      });
}

}  // namespace
