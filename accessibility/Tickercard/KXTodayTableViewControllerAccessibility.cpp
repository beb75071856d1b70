// Each stock row handed out by the widget's table gets one spoken label: name,
// price, change, percent change and the market cap in words. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

#include <cmath>
#include <vector>

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

Value localized(const char* key) { return accessibilityLocalizedString(Value(key)); }

// The localized format filled with the argument; nil when the format is missing.
Value filled(const char* key, const Value& argument) {
  const Value format = localized(key);
  if (format.isEmptyString()) return {};
  return localizedStringWithFormat(*format.string(), {argument});
}

// The market cap as a whole number in words, or nothing when it has none
// to speak. The figure is read as a double (a float would change a large
// one's digits), rounded as the runtime's float formatter rounds it (two
// fraction digits) and then cut to its whole part; it is not read back from
// the formatted text, whose grouping separators would end the number after
// its first group. A whole part beyond the 64-bit range has no words here
// (converting it would be undefined, and the spell-out rules write no such
// figure correctly): the market cap is left out rather than misread.
std::string marketCapInWords(const Value& marketCap) {
  const double value = marketCap.send("doubleValue").doubleValue();
  if (!std::isfinite(value)) return {};
  const double whole = std::trunc(std::round(value * 100.0) / 100.0);
  // -2^63 and 2^63, exactly representable: the range that converts.
  if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) return {};
  return AXSpellOutNumber(static_cast<int64_t>(whole));
}

Value rowLabel(const Value& controller, const Value& indexPath) {
  Value stock;
  AXPerformSafeBlock([&] { stock = controller.send("_stockAtIndexPath:", indexPath); });
  if (stock.isNil()) return {};

  const Value name = stock.safeValueForKey("companyName");
  const Value price = stock.safeValueForKey("formattedPrice");
  const Value pricePart = stock.safeBoolForKey("isIndex") ? price : filled("stock.price", price);

  Value marketCapPart;
  const Value marketCap = stock.safeValueForKey("marketcap");
  const Value blank = AXSafeClassFromString("Stock").safeValueForKey("BlankValueString");
  // A stock without a market cap has none to speak (not "zero").
  if (!marketCap.isNil() && !marketCap.isEqual(blank))
    if (const std::string words = marketCapInWords(marketCap); !words.empty())
      marketCapPart = filled("marketcap.value", words);

  Value percent;
  AXPerformSafeBlock([&] { percent = stock.send("formattedChangePercent:", true); });
  Value change;
  AXPerformSafeBlock([&] {
    change = AXSafeClassFromString("Stock").send("formattedStringForString:fractionDigits:percentStyle:",
                                                 stock.safeValueForKey("change"), uint32_t{2}, false);
  });

  Value valuePart;
  Value percentPart;
  if (stock.safeBoolForKey("changeIsZero")) {
    valuePart = percentPart = localized("no.change");
  } else if (stock.safeBoolForKey("changeIsNegative")) {
    valuePart = filled("down.value", change);
    percentPart = filled("negative.change", percent);
  } else {
    valuePart = filled("up.value", change);
    percentPart = filled("positive.change", percent);
  }
  return __VLAXStringForVariables({name, pricePart, valuePart, percentPart, marketCapPart});
}

AX_PLUGIN_CLASSES(registerTodayTableViewController) {
  SafeCategoryBuilder("KXTodayTableViewControllerAccessibility", "KXTodayTableViewController")
      .validations([](ValidationManager& m) {
        m.validateClass("KXTodayTableViewCell");
        m.validateClassHasInstanceMethod("KXTodayTableViewController", "tableView: cellForRowAtIndexPath:",
                                         {"object", "object", "object", nullptr});
        m.validateClass("Stock");
        m.validateClassHasInstanceMethod("Stock", "companyName", {"object", nullptr});
        m.validateClassHasInstanceMethod("Stock", "marketcap", {"object", nullptr});
        m.validateClassHasInstanceMethod("Stock", "formattedPrice", {"object", nullptr});
        m.validateClassHasClassMethod("Stock", "BlankValueString", {"object", nullptr});
        m.validateClassHasInstanceMethod("Stock", "changeIsNegative", {"bool", nullptr});
        m.validateClassHasInstanceMethod("Stock", "isIndex", {"bool", nullptr});
        m.validateClassHasInstanceMethod("Stock", "changeIsZero", {"bool", nullptr});
        m.validateClassHasClassMethod("Stock", "formattedStringForString: fractionDigits: percentStyle:",
                                      {"object", "object", "uint32", "bool", nullptr});
        m.validateClassHasInstanceMethod("Stock", "formattedChangePercent:", {"object", "bool", nullptr});
        m.validateClassHasInstanceMethod("Stock", "change", {"object", nullptr});
      })
      .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        const Value cell = c.super();
        const Value todayCell = __VLAccessibilitySafeClass("KXTodayTableViewCell", cell);
        // A row without a stock falls back to the cell's own label.
        if (!todayCell.isNil()) todayCell.send("setAccessibilityLabel:", rowLabel(c.self(), c.arg(1)));
        return cell;
      });
}

}  // namespace
