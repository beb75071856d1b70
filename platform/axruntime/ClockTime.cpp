// Clock times of the current day, made and shown in the LocaleSettings
// locale and time zone (ICU). Main thread.
#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Strings.h"

#include "platform/clock/Clock.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace ax {

const char* const VLAccessibilityTokenClockTime = "VLAccessibilityTokenClockTime";
const char* const VLAccessibilityTokenDurationTimeHHMMSS = "VLAccessibilityTokenDurationTimeHHMMSS";
const char* const VLAccessibilityTokenDurationTimeMMSS = "VLAccessibilityTokenDurationTimeMMSS";

namespace {

constexpr double kReferenceDateUnixSeconds = 978307200.0;  // 2001-01-01 UTC

icu::TimeZone* currentZone() {
  return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(LocaleSettings::shared().timeZone));
}

}  // namespace

Value AXDateTodayAtTime(int64_t hour, int64_t minute) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(currentZone(), icu::Locale(LocaleSettings::shared().locale.c_str()), status);
  if (U_FAILURE(status)) return {};
  const double now = static_cast<double>(platform::clock::calendarSeconds());
  calendar.setTime((now + kReferenceDateUnixSeconds) * 1000.0, status);
  calendar.set(UCAL_HOUR_OF_DAY, static_cast<int32_t>(hour));
  calendar.set(UCAL_MINUTE, static_cast<int32_t>(minute));
  calendar.set(UCAL_SECOND, 0);
  calendar.set(UCAL_MILLISECOND, 0);
  const UDate date = calendar.getTime(status);
  if (U_FAILURE(status)) return {};
  return makeDate(date / 1000.0 - kReferenceDateUnixSeconds);
}

std::string AXShortTimeStringForDate(const Value& date) {
  double seconds = 0;
  if (date.isKindOfClass("QNDate")) seconds = date.safeDoubleForKey("timeIntervalSinceReferenceDate");
  else if (date.isNumber()) seconds = date.doubleValue();
  else return {};
  if (!std::isfinite(seconds)) return {};
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale(LocaleSettings::shared().locale.c_str())));
  if (!format) return {};
  format->adoptTimeZone(currentZone());
  icu::UnicodeString out;
  format->format((seconds + kReferenceDateUnixSeconds) * 1000.0, out);
  std::string text;
  out.toUTF8String(text);
  return text;
}

}  // namespace ax
