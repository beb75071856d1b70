/*
 * Turns a date value into localized text through ICU and offers it to plug-ins as a class method
 * of QNDateFormatter. The registered method passes its arguments to localizedStringFromDate, which
 * reads locale and time zone from the shared LocaleSettings on each call, so a changed setting
 * applies to the next text. Failure travels as an empty string and becomes nil at the method
 * boundary.
 */
#include "platform/axruntime/DateFormatter.h"

#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Runtime.h"

#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace ax {

namespace {

// A value outside the four listed styles, zero included, counts as no style, so that part of the
// text is left out.
icu::DateFormat::EStyle icuStyle(uint64_t style) {
  switch (style) {
    case kDateStyleShort: return icu::DateFormat::kShort;
    case kDateStyleMedium: return icu::DateFormat::kMedium;
    case kDateStyleLong: return icu::DateFormat::kLong;
    case kDateStyleFull: return icu::DateFormat::kFull;
    default: return icu::DateFormat::kNone;
  }
}

void registerDateFormatter(Runtime& rt) {
  // ClassBuilder defines into Runtime::current(), so rt has to be the installed runtime while the
  // class is built.
  Runtime* previous = Runtime::install(&rt);
  ClassBuilder("QNDateFormatter")
      .classMethod("localizedStringFromDate:dateStyle:timeStyle:", "object(object, uint64, uint64)", [](Call& c) -> Value {
        const std::string text = localizedStringFromDate(c.arg(0), c.arg(1).unsignedValue(), c.arg(2).unsignedValue());
        return text.empty() ? Value() : Value(text);
      });
  Runtime::install(previous);
}

[[maybe_unused]] const bool kRegistered = (Runtime::addClassProvider(&registerDateFormatter), true);

}  // namespace

std::string localizedStringFromDate(const Value& date, uint64_t dateStyle, uint64_t timeStyle) {
  if (!date.isKindOfClass("QNDate")) return {};
  const double seconds = date.safeDoubleForKey("timeIntervalSinceReferenceDate");
  const icu::DateFormat::EStyle d = icuStyle(dateStyle);
  const icu::DateFormat::EStyle t = icuStyle(timeStyle);
  // With both parts off there would be nothing to write, and a NaN or infinite time has no
  // calendar date.
  if (!std::isfinite(seconds) || (d == icu::DateFormat::kNone && t == icu::DateFormat::kNone)) return {};
  const LocaleSettings& settings = LocaleSettings::shared();
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(d, t, icu::Locale(settings.locale.c_str())));
  if (!format) return {};
  // The formatter takes ownership of the zone, so it is not deleted here.
  format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(settings.timeZone)));
  icu::UnicodeString out;
  // A reference-date value of 0 becomes 978307200000 ms.
  format->format((seconds + 978307200.0) * 1000.0, out);  // ms since the Unix epoch
  std::string text;
  out.toUTF8String(text);
  return text;
}

}  // namespace ax
