// A stock quote's spoken label (name, price, change, percent change and, when
// asked, the market cap in words, with number tokens on the figures) and its
// short spoken form. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

#include <memory>
#include <string>

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

// The localized format filled with the arguments; nil when the format is
// missing.
Value filledFormat(const char* key, const std::vector<Value>& arguments) {
  const Value format = accessibilityLocalizedString(Value(key));
  if (format.isEmptyString()) return {};
  return localizedStringWithFormat(*format.string(), arguments);
}

// The text as an attributed string with the number token over the first
// occurrence of the figure (the whole text when figure is empty).
Value withNumberToken(const std::string& text, const std::string& figure) {
  auto attributed = AXAttributedString::make(text);
  if (figure.empty()) {
    attributed->setAttribute(kAXSpeechTokenNumber, Value(true));
  } else if (const size_t at = text.find(figure); at != std::string::npos) {
    attributed->setAttribute(kAXSpeechTokenNumber, Value(true), QNRange{at, figure.size()});
  }
  return Value(std::shared_ptr<Object>(attributed));
}

Value stockLabel(const Value& self, bool withMarketCap) {
  const Value stock = __VLAccessibilityCastAsClass("Stock", self);
  if (stock.isNil()) return {};
  const Value name = stock.send("companyName");
  const Value price = stock.send("formattedPrice");
  const Value change = stock.send("formattedChange");
  Value percent = stock.send("formattedChangePercent");
  const Value marketCap = stock.send("marketcap");
  const Value blank = stock.send("class").send("BlankValueString");

  const bool hasMarketCap = !marketCap.isNil() && !marketCap.isEqual(blank);
  const std::string marketCapWords = hasMarketCap ? AXSpellOutNumber(marketCap.send("longLongValue").integerValue()) : "";
  const bool negative = stock.send("changeIsNegative").boolValue();
  if (negative && !percent.isNil()) percent = "-" + plainText(percent);
  if (name.isNil()) return {};

  const Value pricePart = price.isNil() ? Value() : withNumberToken(plainText(price), "");
  Value changePart = filledFormat(negative ? "down" : "up", {change});
  if (!changePart.isNil()) changePart = withNumberToken(plainText(changePart), plainText(change));
  Value percentPart = filledFormat("change.of", {percent});
  if (!percentPart.isNil()) percentPart = withNumberToken(plainText(percentPart), plainText(percent));
  const Value marketCapPart = withMarketCap && hasMarketCap ? filledFormat("market.cap", {marketCapWords}) : Value();

  if (!price.isNil() && price.send("integerValue").integerValue() < 0) return {};
  return __VLAXStringForVariables({name, pricePart, changePart, percentPart, marketCapPart});
}

AX_PLUGIN_CLASSES(registerStock) {
  SafeCategoryBuilder("StockAccessibility", "Stock")
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return c.self().send("_accessibilityLabelWithMarketCap:", true); })
      .method("_accessibilityLabelWithMarketCap:", "object(bool)",
              [](Call& c) -> Value { return stockLabel(c.self(), c.arg(0).boolValue()); })
      .method("_accessibilitySpeakThisString", "object()", [](Call& c) -> Value {
        const Value stock = __VLAccessibilityCastAsClass("Stock", c.self());
        if (stock.isNil()) return {};
        const char* key = stock.send("changeIsNegative").boolValue() ? "ticker.cell.format.down.short"
                                                                      : "ticker.cell.format.up.short";
        return filledFormat(key, {stock.send("companyName"), stock.send("formattedPrice"), stock.send("formattedChange")});
      });
}

}  // namespace
