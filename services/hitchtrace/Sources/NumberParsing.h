#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Number arguments of the command line. Pure functions.
namespace hitchtrace {

// An unsigned number in base 0 (decimal, octal with a leading 0, hexadecimal
// with 0x), the whole text: nothing when the text is empty, has anything
// after the number, carries a sign or does not fit in 64 bits.
std::optional<uint64_t> parseUnsigned(std::string_view text);

// A decimal integer that fits in 32 bits, the whole text.
std::optional<int32_t> parseInt32(std::string_view text);

// Seconds back from now in absolute ticks, saturating: the tick value of
// `now` less `seconds`, 0 when that lies before the clock's start.
uint64_t ticksBefore(uint64_t nowTicks, uint64_t seconds, uint32_t numer, uint32_t denom);

// a - b, or 0 when b > a.
inline uint64_t saturatingSub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }
// a + b, or UINT64_MAX when the sum does not fit.
inline uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace hitchtrace

namespace hitchtrace {
// a * b, or UINT64_MAX when the product does not fit.
inline uint64_t saturatingMul(uint64_t a, uint64_t b) {
  return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}
}  // namespace hitchtrace
