// Glue (failover form; no accessibilityBundles), the loader of the
// accessibility plug-ins of frameworks and panes that the settings app
// loads on demand, and the bundle's localizer.
//
// Monitor handlers may run on whatever thread loads the code; they only
// schedule the main-thread block that asks the runtime to load the plug-in.
#include "accessibility/Preferences/Preferences.h"
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Safe.h"

namespace {

using namespace ax;

const ProcessValue sFailover;
const plugin::OnceBundle sBundle;

constexpr double kLoadDelaySeconds = 0.25;

struct LoaderRow {
  bool framework;  // addHandler:forFramework:, else addHandler:forBundleName:
  const char* watched;
  const char* bundleIdentifier;
};

constexpr LoaderRow kLoaderTable[] = {
    {true, "Cardread", "com.orvane.Cardread"},
    {true, "Cardfold", "com.orvane.Cardfold"},
    {true, "WakecallUI", "com.orvane.WakecallUI"},
    {true, "FirstrunUI", "com.orvane.FirstrunUI"},
    {false, "Diskusage", "com.orvane.settings.storage"},
    {true, "Printgate", "com.orvane.Printgate"},
};

// Asks the runtime for the plug-in of the bundle, also when no bundle has
// the identifier, then has live objects reload their information.
void loadPluginOfBundle(const std::string& identifier) {
  const Value bundle = AXSafeClassFromString("QNBundle").send("bundleWithIdentifier:", identifier);
  AXSafeClassFromString("VLAccessibilityLoader")
      .send("loadAccessibilityBundleForBundle:didLoadCallback:", bundle, Value());
  VLAccessibilityInformationLoader::shared().setNeedsLoadAccessibilityInformation();
}

void registerLoaders() {
  AXBinaryMonitor& monitor = AXBinaryMonitor::shared();
  for (const LoaderRow& row : kLoaderTable) {
    const std::string identifier = row.bundleIdentifier;
    auto handler = [identifier] {
      AXPerformBlockOnMainThreadAfterDelay(kLoadDelaySeconds, [identifier] { loadPluginOfBundle(identifier); });
    };
    if (row.framework) monitor.addHandlerForFramework(handler, row.watched);
    else monitor.addHandlerForBundleName(handler, row.watched);
  }
}

void hostChecks(ValidationManager& m) {
  m.validateClass("FailureBarView");
  m.validateClass("PINView");
  m.validateClassHasInstanceMethod("DevicePINPane", "setPINPolicyString: visible:", {"void", "object", "bool", nullptr});
  m.validateClassHasInstanceMethod("DevicePINPane", "slideToNewPasscodeField: withKeyboard:", {"void", "bool", "bool", nullptr});
  m.validateClassHasInstanceMethod("FailureBarView", "setFailureCount:", {"void", "int64", nullptr});
  m.validateClassHasInstanceMethod("KZBadgedTableCell", "badgeWithInteger:", {"void", "int64", nullptr});
  m.validateClassHasInstanceMethod("KZSpecifier", "values", {"object", nullptr});
  m.validateClassHasInstanceVariable("PINView", "_titleLabel", "VLLabel");
  m.validateClassHasInstanceVariable("FailureBarView", "_titleLabel", "VLLabel");
  m.validateClassHasInstanceVariable("DevicePINPane", "_pinView", "VLView<PINEntryView>");
  m.validateClassIsKindOfClass("KZTableCell", "PreferencesTableCell");
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXPreferencesGlue", [] {
                             if (!sFailover.get().isNil()) return;
                             plugin::initializeFailover(sFailover, "AXPreferencesGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(hostChecks),
                                    plugin::preValidationHandler("Preferences AX Bundle", "Preferences", false),
                                    {},
                                    plugin::installationHandler({
                                        "PreferencesAppControllerAccessibility",
                                        "PreferencesSliderAccessibility",
                                        "PreferencesVLTextFieldAccessibility",
                                    })});
                             });
                             registerLoaders();
                           }});
}

}  // namespace

namespace preferences {
ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }
}  // namespace preferences

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(
      sBundle.get([] { return ax::plugin::bundleWithIdentifier("com.orvane.Preferences.axbundle"); }), key);
}
