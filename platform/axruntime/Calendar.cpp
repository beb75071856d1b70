// Calendar arithmetic, preferred languages and locale-aware lower-casing,
// and the Basekit classes that offer them. Main thread.
#include "platform/axruntime/Calendar.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Strings.h"

#include <unicode/gregocal.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace ax {

namespace {

constexpr double kReferenceDateUnixSeconds = 978307200.0;  // 2001-01-01 UTC

icu::Locale currentLocale() { return icu::Locale(LocaleSettings::shared().locale.c_str()); }

bool calendarField(uint64_t unit, UCalendarDateFields* field) {
  switch (unit) {
    case kCalendarUnitYear: *field = UCAL_YEAR; return true;
    case kCalendarUnitMonth: *field = UCAL_MONTH; return true;
    case kCalendarUnitDay: *field = UCAL_DATE; return true;
    case kCalendarUnitHour: *field = UCAL_HOUR_OF_DAY; return true;
    case kCalendarUnitMinute: *field = UCAL_MINUTE; return true;
    case kCalendarUnitSecond: *field = UCAL_SECOND; return true;
    default: return false;
  }
}

void registerCalendarClasses(Runtime& runtime) {
  if (runtime.findClass("QNCalendar")) return;
  Runtime* previous = Runtime::install(&runtime);
  static const ProcessValue sCurrent;
  ClassBuilder("QNCalendar")
      .classMethod("currentCalendar", "object()",
                   [](Call&) -> Value {
                     if (sCurrent.get().isNil()) sCurrent.set(make("QNCalendar"));
                     return sCurrent.get();
                   })
      .method("dateByAddingUnit:value:toDate:options:", "object(uint64, int64, object, uint64)", [](Call& c) -> Value {
        return AXDateByAddingUnit(c.arg(0).unsignedValue(), c.arg(1).integerValue(), c.arg(2));
      });
  ClassBuilder("QNDateComponents")
      .property("year", "int64")
      .property("month", "int64")
      .property("day", "int64")
      .property("hour", "int64")
      .property("minute", "int64")
      .property("second", "int64");
  ClassBuilder("QNLocale").classMethod("preferredLanguages", "object()", [](Call&) -> Value {
    std::vector<Value> languages;
    for (const std::string& language : LocaleSettings::shared().languages) languages.emplace_back(language);
    return makeArray(std::move(languages));
  });
  ClassBuilder("QNString").method("localizedLowercaseString", "object()", [](Call& c) -> Value {
    std::string out;
    icu::UnicodeString::fromUTF8(c.self().stringOr()).toLower(currentLocale()).toUTF8String(out);
    return out;
  });
  Runtime::install(previous);
}

// Every runtime has the calendar classes.
[[maybe_unused]] const bool kRegistered = (Runtime::addClassProvider(&registerCalendarClasses), true);

}  // namespace

Value AXDateByAddingUnit(uint64_t unit, int64_t value, const Value& date) {
  UCalendarDateFields field;
  if (!date.isKindOfClass("QNDate") || !calendarField(unit, &field)) return {};
  const double seconds = date.safeDoubleForKey("timeIntervalSinceReferenceDate");
  if (!std::isfinite(seconds)) return {};
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(LocaleSettings::shared().timeZone)), currentLocale(),
      status);
  if (U_FAILURE(status)) return {};
  calendar.setTime((seconds + kReferenceDateUnixSeconds) * 1000.0, status);
  calendar.add(field, static_cast<int32_t>(value), status);
  const UDate moved = calendar.getTime(status);
  if (U_FAILURE(status)) return {};
  return makeDate(moved / 1000.0 - kReferenceDateUnixSeconds);
}

int64_t AXIntegerValueFromString(const Value& text) {
  if (!text.isString()) return 0;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(currentLocale(), status));
  if (U_FAILURE(status)) return 0;
  format->setParseIntegerOnly(true);
  icu::Formattable result;
  icu::ParsePosition position(0);
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(*text.string()).trim();
  format->parse(source, result, position);
  if (position.getIndex() == 0) return 0;
  status = U_ZERO_ERROR;
  const int64_t parsed = result.getInt64(status);
  return U_FAILURE(status) ? 0 : parsed;
}

}  // namespace ax
