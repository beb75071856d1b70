#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Value.h"

// The conversions of the typed preference reads. A stored value of another
// kind reads as these give it; none of them fails. Safe from any thread.
namespace platform::prefs {

// Bool as is; a number is true when not 0 (NaN is false); a string is true
// when, after leading blanks, an optional sign and leading zeros, it begins
// with "Y", "y", "T", "t" or a digit 1-9 ("YES", "true", "1", "007");
// anything else is false.
bool toBool(const Value& value);

// Int as is; UInt and Double saturate at the int64 range, a Double is cut
// toward zero and NaN reads 0; Bool is 0 or 1; a string gives the decimal
// integer at its start after leading blanks and an optional sign ("12",
// " -3", "3.9" reads 3, "4abc" reads 4), saturating; anything else reads 0.
int64_t toInteger(const Value& value);

// Numbers as doubles; Bool is 0 or 1; a string gives the decimal number at
// its start after leading blanks ("2.5", "1e3", "-0.5kg" reads -0.5);
// anything else reads 0.
double toDouble(const Value& value);

// A string as is; Int and UInt as decimal text; Double as its shortest text
// that reads back exactly; anything else has no string.
std::optional<std::string> toString(const Value& value);

}  // namespace platform::prefs
