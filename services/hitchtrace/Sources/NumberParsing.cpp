#include "services/hitchtrace/Sources/NumberParsing.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace hitchtrace {

std::optional<uint64_t> parseUnsigned(std::string_view text) {
  // strtoull would accept blanks and a sign, and wrap "-1" to the largest
  // value; a number here starts with a digit.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
  std::string copy(text);
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  unsigned long long value = std::strtoull(copy.c_str(), &end, 0);
  if (errno != 0 || end == copy.c_str() || *end != '\0') return std::nullopt;
  return uint64_t(value);
}

std::optional<int32_t> parseInt32(std::string_view text) {
  // strtoll would skip leading blanks; a sign is let through, so "-5" gives -5.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  std::string copy(text);
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(copy.c_str(), &end, 10);
  if (errno != 0 || end == copy.c_str() || *end != '\0') return std::nullopt;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return int32_t(value);
}

// With numer 125 and denom 3, 5 seconds are 5,000,000,000 * 3 / 125 = 120,000,000 ticks. The
// product is taken in 128 bits, which hold it for any arguments, while 64 bits would overflow for
// large `seconds`.
uint64_t ticksBefore(uint64_t nowTicks, uint64_t seconds, uint32_t numer, uint32_t denom) {
  if (numer == 0) return 0;
  unsigned __int128 ticks = (unsigned __int128)seconds * 1'000'000'000u * denom / numer;
  if (ticks >= nowTicks) return 0;
  return nowTicks - uint64_t(ticks);
}

}  // namespace hitchtrace
