#pragma once

#include "platform/axruntime/Object.h"

#include <cstdint>
#include <string>

// "QNDateFormatter": the class method localizedStringFromDate:dateStyle:
// timeStyle: writes a date ("QNDate") in the LocaleSettings locale and time
// zone with the locale's date and time styles (ICU); nil for anything that
// is no date. Registered in every runtime. Main thread.
namespace ax {

inline constexpr uint64_t kDateStyleNone = 0;
inline constexpr uint64_t kDateStyleShort = 1;
inline constexpr uint64_t kDateStyleMedium = 2;
inline constexpr uint64_t kDateStyleLong = 3;
inline constexpr uint64_t kDateStyleFull = 4;

// The date in the styles; empty for anything that is no date, or when both
// styles are none.
AX_EXPORT std::string localizedStringFromDate(const Value& date, uint64_t dateStyle, uint64_t timeStyle);

}  // namespace ax
