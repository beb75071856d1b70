// Every radio button of the module: its title with a subtitle that says
// more than "on" or "off", an identifier by kind, and whether it expands.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

constexpr const char* kButtonController = "YTUIConnectivityButtonViewController";

// A text of the host module's own table.
Value hostStatusString(const char* key) {
  const Value cls = AXSafeClassFromString(kButtonController);
  if (cls.isNil()) return {};
  const auto bundle = Bundle::bundleForClass(cls).as<Bundle>();
  if (!bundle) return {};
  return bundle->localizedStringForKey(key, "", "Localizable");
}

AX_PLUGIN_CLASSES(registerConnectivityButtonViewController) {
  SafeCategoryBuilder("YTUIConnectivityButtonViewControllerAccessibility", kButtonController)
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass(kButtonController, "YTUILabeledRoundButtonViewController");
        for (const char* cls : {"YTUIConnectivityCellularDataViewController", "YTUIConnectivityWifiViewController",
                                "YTUIConnectivityBluetoothViewController", "YTUIConnectivityHotspotViewController",
                                "YTUIConnectivityBeamtossViewController", "YTUIConnectivityAirplaneViewController"})
          m.validateClassIsKindOfClass(cls, kButtonController);
      })
      .method("_accessibilityQuickdeckButtonLabel", "object()", [](Call& c) -> Value {
        Value subtitle = c.self().safeStringForKey("subtitle");
        if (AXSafeClassFromString(kButtonController)) {
          for (const char* key : {"QUICK_DECK_STATUS_GENERIC_ON", "QUICK_DECK_STATUS_GENERIC_OFF"}) {
            const Value status = hostStatusString(key);
            if (!subtitle.isNil() && !status.isNil() && subtitle.isEqual(status)) subtitle = Value();
          }
        }
        return __VLAXStringForVariables({c.self().safeStringForKey("title"), subtitle});
      })
      .method("_accessibilityQuickdeckButtonIdentifier", "object()", [](Call& c) -> Value {
        static const std::pair<const char*, const char*> kIdentifiers[] = {
            {"YTUIConnectivityCellularDataViewController", "cellular-data-button"},
            {"YTUIConnectivityAirplaneViewController", "airplane-mode-button"},
            {"YTUIConnectivityWifiViewController", "wifi-button"},
            {"YTUIConnectivityBluetoothViewController", "bluetooth-button"},
            {"YTUIConnectivityHotspotViewController", "hotspot-button"},
            {"YTUIConnectivityBeamtossViewController", "beamtoss-button"},
        };
        for (const auto& [cls, identifier] : kIdentifiers)
          if (c.self().isKindOfClass(cls)) return identifier;
        return {};
      })
      .method("_accessibilityQuickdeckButtonWillExpand", "bool()", [](Call& c) -> Value {
        return c.self().isKindOfClass("YTUIConnectivityWifiViewController") ||
               c.self().isKindOfClass("YTUIConnectivityBluetoothViewController") ||
               c.self().isKindOfClass("YTUIConnectivityBeamtossViewController");
      });
}

}  // namespace
