/*
 * Converts a stored preference Value of one kind to the bool, integer, double or string a caller
 * asks for. Each function switches on the value's kind and falls back to false, 0, 0.0 or no
 * string for kinds it does not convert. Strings are read leniently from the front: the three
 * parsing functions share skipBlanks() and takeSign(), then apply their own rule to what is left.
 * Numbers too large for int64_t are clamped, not wrapped.
 */
#include "platform/prefs/Conversions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace platform::prefs {
namespace {

// The result is a view into the caller's text, which must outlive it. The range from '\t' to '\r'
// covers tab, line feed, vertical tab, form feed and carriage return.
std::string_view skipBlanks(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  return text.substr(at);
}

// Removes a leading "+" or "-"; returns whether it was "-".
bool takeSign(std::string_view& text) {
  // At most one sign is taken: "+-5" leaves "-5", which the callers then treat as not a number.
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

int64_t saturate(double value) {
  if (std::isnan(value)) return 0;
  // INT64_MAX has no exact double and would round up to 2^63, so the bound is 2^63 itself, tested
  // with >=. Casting a double outside the range is undefined; inside it the cast drops the
  // fraction, -2.9 to -2.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (value >= kTwo63) return std::numeric_limits<int64_t>::max();
  if (value <= -kTwo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace

bool toBool(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Bool:
      return value.boolValue();
    case Value::Kind::Int:
      return value.int64Value() != 0;
    case Value::Kind::UInt:
      return value.uint64Value() != 0;
    case Value::Kind::Double: {
      double d = value.doubleValue();
      // NaN compares unequal to 0, so it needs its own test to count as false.
      return d != 0 && !std::isnan(d);
    }
    case Value::Kind::String: {
      // The first character after blanks, one sign and leading zeros decides: " -007" is true by
      // its 7, "no" is false, and "0.5" is false because it stops at the point.
      std::string_view text = skipBlanks(value.stringValue());
      takeSign(text);
      while (!text.empty() && text.front() == '0') text.remove_prefix(1);
      if (text.empty()) return false;
      char c = text.front();
      return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default:
      return false;
  }
}

int64_t toInteger(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Bool:
      return value.boolValue() ? 1 : 0;
    case Value::Kind::Int:
      return value.int64Value();
    case Value::Kind::UInt: {
      uint64_t n = value.uint64Value();
      return n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                             : static_cast<int64_t>(n);
    }
    case Value::Kind::Double:
      return saturate(value.doubleValue());
    case Value::Kind::String: {
      std::string_view text = skipBlanks(value.stringValue());
      const bool negative = takeSign(text);
      // Accumulate as a negative number so INT64_MIN is reachable.
      int64_t n = 0;
      constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
      bool saturated = false;
      for (char c : text) {
        if (c < '0' || c > '9') break;
        const int digit = c - '0';
        // The first test keeps n * 10 from overflowing, the second keeps the subtraction in range.
        // After 922337203685477580, a digit 8 gives exactly kMin, while 9 saturates. Once set, the
        // flag holds for the remaining digits.
        if (!saturated && (n < kMin / 10 || n * 10 < kMin + digit)) saturated = true;
        if (!saturated) n = n * 10 - digit;
      }
      if (saturated) return negative ? kMin : std::numeric_limits<int64_t>::max();
      if (negative) return n;
      // Negating kMin would overflow, so an unsigned "9223372036854775808" becomes INT64_MAX.
      return n == kMin ? std::numeric_limits<int64_t>::max() : -n;
    }
    default:
      return 0;
  }
}

double toDouble(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Bool:
      return value.boolValue() ? 1.0 : 0.0;
    case Value::Kind::Int:
    case Value::Kind::UInt:
    case Value::Kind::Double:
      return value.doubleValue();
    case Value::Kind::String: {
      std::string_view text = skipBlanks(value.stringValue());
      const bool negative = takeSign(text);
      // from_chars accepts a minus sign itself, so without this check "+-5" would give -5 here but
      // 0 in toInteger().
      if (text.empty() || text.front() == '+' || text.front() == '-') return 0.0;
      double d = 0.0;
      // Parsing stops at the first character that does not fit, so "1.5abc" gives 1.5.
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::general);
      if (error == std::errc::result_out_of_range) {
        // from_chars leaves d alone here; give the overflow's infinity or
        // the underflow's zero as a reader would expect.
        std::string copy(text.substr(0, static_cast<size_t>(end - text.data())));
        // strtod needs a terminated string, hence the copy of just the matched characters; "1e999"
        // gives infinity, and the sign is applied below.
        d = std::strtod(copy.c_str(), nullptr);
      } else if (error != std::errc()) {
        return 0.0;
      }
      return negative ? -d : d;
    }
    default:
      return 0.0;
  }
}

std::optional<std::string> toString(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::String:
      return value.stringValue();
    case Value::Kind::Int:
      return std::to_string(value.int64Value());
    case Value::Kind::UInt:
      return std::to_string(value.uint64Value());
    case Value::Kind::Double: {
      char buffer[64];
      // Without a precision, to_chars writes the shortest text that reads back as the same double,
      // such as "0.1", which fits easily in 64 bytes.
      auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.doubleValue());
      if (error != std::errc()) return std::nullopt;
      return std::string(buffer, end);
    }
    default:
      // A Bool also ends here: it converts to a number but not to text.
      return std::nullopt;
  }
}

}  // namespace platform::prefs
