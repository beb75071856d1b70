#pragma once

#include "platform/axruntime/Object.h"

#include <cstdint>

// Calendar arithmetic, the user's languages and locale-aware text helpers,
// in the LocaleSettings locale and time zone (ICU). The Basekit classes
// that offer them (registered in every runtime):
// - "QNCalendar": class method currentCalendar (the Gregorian calendar);
//   dateByAddingUnit:value:toDate:options: (options not used);
// - "QNDateComponents": the signed integers year, month, day, hour, minute
//   and second (0 when not set);
// - "QNLocale": class method preferredLanguages (LocaleSettings' languages,
//   first preferred);
// - "QNString": localizedLowercaseString.
// Main thread.
namespace ax {

// Calendar units (the bits of dateByAddingUnit:'s unit).
inline constexpr uint64_t kCalendarUnitYear = 1ull << 0;
inline constexpr uint64_t kCalendarUnitMonth = 1ull << 1;
inline constexpr uint64_t kCalendarUnitDay = 1ull << 2;
inline constexpr uint64_t kCalendarUnitHour = 1ull << 3;
inline constexpr uint64_t kCalendarUnitMinute = 1ull << 4;
inline constexpr uint64_t kCalendarUnitSecond = 1ull << 5;

// The date (a "QNDate") moved by value units in the current calendar and
// time zone (a day across a daylight-saving change stays at the same wall
// time); nil for anything that is no date or an unknown unit.
AX_EXPORT Value AXDateByAddingUnit(uint64_t unit, int64_t value, const Value& date);

// The integer that a text shows in the current locale ("1,234" in en_US is
// 1234; a sign is kept, trailing text after the number is ignored); 0 for
// text without a number and for anything that is no string.
AX_EXPORT int64_t AXIntegerValueFromString(const Value& text);

}  // namespace ax
