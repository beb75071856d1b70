// One stock row of the snippet's list as one element: ticker, company and
// attribute as the label, the change and price as the value. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

Value labelText(const Value& cell, const char* key) {
  const Value view = cell.safeValueForKey(key);
  return view.isNil() ? Value() : view.send("accessibilityLabel");
}

// The localized format filled with the arguments; nil when the format is missing.
Value filled(const char* key, const std::vector<Value>& arguments) {
  const Value format = accessibilityLocalizedString(Value(key));
  if (format.isEmptyString()) return {};
  return localizedStringWithFormat(*format.string(), arguments);
}

AX_PLUGIN_CLASSES(registerStockListCell) {
  SafeCategoryBuilder("TickerlineStockListCellAccessibility", "TickerlineStockListCell")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value title = labelText(c.self(), "_attributeTitle");
        const Value value = labelText(c.self(), "_attributeValue");
        const Value attribute =
            plainText(title).empty() || plainText(value).empty() ? Value() : __VLAXStringForVariables({title, value});
        return __VLAXStringForVariables(
            {labelText(c.self(), "_tickerLabel"), labelText(c.self(), "_companyNameLabel"), attribute});
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        const Value stock = c.self().safeValueForKey("stock");
        if (stock.isNil()) return {};  // a row without a stock has no figures to read
        Value first;
        Value second;
        AXPerformSafeBlock([&] { first = stock.send("formattedChangePercent:", false); });
        AXPerformSafeBlock([&] { second = stock.send("formattedChangePercent:", true); });
        const Value change = filled(stock.safeBoolForKey("changeIsNegative") ? "stock.down" : "stock.up", {first, second});
        const Value price = filled("stock.price", {stock.safeValueForKey("formattedPrice")});
        return __VLAXStringForVariables({change, price});
      });
}

}  // namespace
