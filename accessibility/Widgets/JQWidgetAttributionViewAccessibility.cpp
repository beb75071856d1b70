// The attribution links under the stocks and weather widgets: links whose
// label names their provider. Which widget a view belongs to is learnt by
// comparing its text with each widget's attribution text, asked of the host
// on every load of accessibility information. Main thread; the handlers hold
// the view until the host calls them.
#include "accessibility/Widgets/Widgets.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using widgets::localized;

const char kIsStockWidget = 0;
const char kIsWeatherWidget = 0;

constexpr const char* kView = "JQWidgetAttributionView";

bool flag(const Value& view, const char* key) { return __VLAccessibilityGetAssociatedBool(view, key); }

void askAttribution(const Value& view, const char* identifier, const char* key) {
  AXSafeClassFromString(kView).send(
      "requestAttributedStringForIdentifier:withHandler:", identifier, makeBlock([view, key](const Args& args) -> Value {
        const Value text = __VLAccessibilityCastAsClass("VLTextView", view).safeValueForKey("text");
        const Value attribution = args.empty() ? Value() : args[0];
        __VLAccessibilitySetAssociatedBool(view, key,
                                           text.isString() && !attribution.isNil() && *text.string() == plainText(attribution));
        return {};
      }));
}

AX_PLUGIN_CLASSES(registerAttributionView) {
  SafeCategoryBuilder("JQWidgetAttributionViewAccessibility", kView)
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass(kView, "VLTextView");
        m.validateClassHasClassMethod(kView, "requestAttributedStringForIdentifier:withHandler:",
                                      {"void", "object", "block", nullptr});
        m.validateClassHasInstanceMethod(kView, "_configureAttributedString", {"void", nullptr});
      })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitLink; })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        if (flag(c.self(), &kIsStockWidget)) return localized("stocks.attribution");
        if (flag(c.self(), &kIsWeatherWidget)) return localized("weather.attribution");
        return c.super();
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        if (flag(c.self(), &kIsStockWidget) || flag(c.self(), &kIsWeatherWidget)) return {};
        return c.super();
      })
      .method("accessibilityAttributedValue", "object()", [](Call&) -> Value { return {}; })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value view = c.self();
        AXPerformSafeBlock([&] {
          askAttribution(view, "com.orvane.stocks.widget", &kIsStockWidget);
          askAttribution(view, "com.orvane.weather.WeatherAppTodayWidget", &kIsWeatherWidget);
        });
        return {};
      })
      .method("_configureAttributedString", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_axIsStockWidget", "bool()", [](Call& c) -> Value { return flag(c.self(), &kIsStockWidget); })
      .method("_axSetIsStockWidget:", "void(bool)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedBool(c.self(), &kIsStockWidget, c.arg(0).boolValue());
        return {};
      })
      .method("_axIsWeatherWidget", "bool()", [](Call& c) -> Value { return flag(c.self(), &kIsWeatherWidget); })
      .method("_axSetIsWeatherWidget:", "void(bool)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedBool(c.self(), &kIsWeatherWidget, c.arg(0).boolValue());
        return {};
      });
}

}  // namespace
