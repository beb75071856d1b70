/*
 * Writes numbers as text with ICU in the locale of LocaleSettings. stringFromNumber: reads the
 * formatter's numberStyle and hands both to AXStringFromNumber, which builds a fresh ICU format on
 * each call and answers an empty string when the number is not finite or ICU fails.
 */
#include "platform/axruntime/NumberFormatter.h"

#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Runtime.h"

#include <unicode/numfmt.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace ax {

namespace {

void registerNumberFormatter(Runtime& rt) {
  Runtime* previous = Runtime::install(&rt);
  ClassBuilder("QNNumberFormatter")
      .property("numberStyle", types::kUInt64)
      .method("stringFromNumber:", "object(object)", [](Call& c) -> Value {
        if (!c.arg(0).isNumber()) return {};
        return Value(AXStringFromNumber(c.arg(0).doubleValue(), c.self().safeUnsignedIntegerForKey("numberStyle")));
      });
  Runtime::install(previous);
}

[[maybe_unused]] const bool kRegistered = (Runtime::addClassProvider(&registerNumberFormatter), true);

}  // namespace

std::string AXStringFromNumber(double number, uint64_t style) {
  if (!std::isfinite(number)) return {};
  const icu::Locale locale(LocaleSettings::shared().locale.c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format;
  switch (style) {
    case kNumberStyleDecimal: format.reset(icu::NumberFormat::createInstance(locale, status)); break;
    case kNumberStyleSpellOut:
      format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, locale, status);
      break;
    case kNumberStyleOrdinal:
      format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_ORDINAL, locale, status);
      break;
    // Takes the locale's ordinary format without grouping, so 1234 has no separator. The status is
    // checked first because the format may be missing.
    default:
      format.reset(icu::NumberFormat::createInstance(locale, status));
      if (U_SUCCESS(status) && format) format->setGroupingUsed(false);
      break;
  }
  if (U_FAILURE(status) || !format) return {};
  icu::UnicodeString out;
  // Whole values take the integer path: 3.0 is formatted as 3, and -0.0 as 0 without a sign. Below
  // this limit a double holds whole numbers exactly and the cast fits; larger or fractional values
  // such as 2.5 stay doubles.
  if (number == std::floor(number) && std::fabs(number) < 9.0e15)
    format->format(static_cast<int64_t>(number), out);
  else
    format->format(number, out);
  std::string text;
  out.toUTF8String(text);
  return text;
}

}  // namespace ax
