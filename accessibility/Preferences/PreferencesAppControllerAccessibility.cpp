// The settings app's controller records, on the application object, when the
// app last became active ("applicationDidBecomeActiveDate"). Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/clock/Clock.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAppController) {
  SafeCategoryBuilder("PreferencesAppControllerAccessibility", "PreferencesAppController")
      .validations([](ValidationManager& m) {
        m.validateClassConformsToProtocol("PreferencesAppController", "VLApplicationDelegate");
      })
      .method("applicationDidBecomeActive:", "void(object)", [](Call& c) -> Value {
        AXPerformSafeBlock([&] { c.super(); });
        const Value app = AXSafeClassFromString("VLApplication").send("sharedApplication");
        _accessibilitySetRetainedValue(app, makeDate(platform::clock::calendarSeconds()),
                                       "applicationDidBecomeActiveDate");
        return {};
      });
}

}  // namespace
