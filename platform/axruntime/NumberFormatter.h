#pragma once

#include "platform/axruntime/Object.h"

#include <cstdint>
#include <string>

// "QNNumberFormatter": numbers written in the LocaleSettings locale (ICU) in
// one of these styles, set with setNumberStyle: (numberStyle reads it back;
// a new formatter has none). stringFromNumber: answers the text of a number
// value, nil for anything that is no number. Registered in every runtime.
// Main thread.
namespace ax {

inline constexpr uint64_t kNumberStyleNone = 0;       // "1234"
inline constexpr uint64_t kNumberStyleDecimal = 1;  // "1,234"
inline constexpr uint64_t kNumberStyleSpellOut = 5;  // "one thousand two hundred thirty-four"
inline constexpr uint64_t kNumberStyleOrdinal = 6;  // "3rd"

// The number in the style; styles not listed above write it as the no-style form.
AX_EXPORT std::string AXStringFromNumber(double number, uint64_t style);

}  // namespace ax
