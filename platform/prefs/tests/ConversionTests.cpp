#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/prefs/Conversions.h"

namespace platform::prefs {
namespace {

TEST(ConversionTest, TypedReadsOfEveryKind) {
  struct Case {
    const char* name;
    Value value;
    bool boolean;
    int64_t integer;
    double real;
    // nullopt expects no string at all, which is distinct from the empty text that the empty
    // string row expects.
    std::optional<std::string> text;
  };
  // The ends at which toInteger must saturate: 1e30 expects kMax, and the string of a minus and
  // twenty nines expects kMin.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // The readings of one string may disagree: "1e3" is 1 as an integer, which stops at the "e", but
  // 1000 as a double, and "YES" is true yet 0 as a number.
  const std::vector<Case> cases = {
      {"true", Value(true), true, 1, 1.0, std::nullopt},
      {"false", Value(false), false, 0, 0.0, std::nullopt},
      {"int", Value(-7), true, -7, -7.0, "-7"},
      {"zero", Value(0), false, 0, 0.0, "0"},
      {"uint beyond int64", Value(std::numeric_limits<uint64_t>::max()), true, kMax, 18446744073709551615.0,
       "18446744073709551615"},
      {"double", Value(3.9), true, 3, 3.9, "3.9"},
      {"negative double", Value(-3.9), true, -3, -3.9, "-3.9"},
      {"huge double", Value(1e30), true, kMax, 1e30, "1e+30"},
      {"nan", Value(std::nan("")), false, 0, std::nan(""), "nan"},
      {"string int", Value("12"), true, 12, 12.0, "12"},
      {"string blanks sign", Value("  -3"), true, -3, -3.0, "  -3"},
      {"string fraction", Value("3.9"), true, 3, 3.9, "3.9"},
      {"string trailing", Value("4abc"), true, 4, 4.0, "4abc"},
      {"string exponent", Value("1e3"), true, 1, 1000.0, "1e3"},
      {"string YES", Value("YES"), true, 0, 0.0, "YES"},
      {"string true", Value("true"), true, 0, 0.0, "true"},
      {"string no", Value("no"), false, 0, 0.0, "no"},
      {"string zeros", Value("000"), false, 0, 0.0, "000"},
      {"string 007", Value("007"), true, 7, 7.0, "007"},
      {"string overflow", Value("99999999999999999999"), true, kMax, 1e20, "99999999999999999999"},
      {"string underflow", Value("-99999999999999999999"), true, kMin, -1e20, "-99999999999999999999"},
      {"string int64 min", Value("-9223372036854775808"), true, kMin, -9223372036854775808.0,
       "-9223372036854775808"},
      {"string empty", Value(""), false, 0, 0.0, ""},
      {"string double sign", Value("+-1"), false, 0, 0.0, "+-1"},
      {"data", Value::ofData("1"), false, 0, 0.0, std::nullopt},
      {"date", Value::ofDate(100.0), false, 0, 0.0, std::nullopt},
      {"array", Value(Array{1}), false, 0, 0.0, std::nullopt},
      {"null", Value(), false, 0, 0.0, std::nullopt},
  };
  for (const Case& c : cases) {
    // The checks below do not stop the loop, so a failure needs the row's name to be told apart.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toBool(c.value), c.boolean);
    EXPECT_EQ(toInteger(c.value), c.integer);
    // NaN compares unequal even to itself, so the nan row would fail the comparison in the other
    // branch.
    if (std::isnan(c.real)) {
      EXPECT_TRUE(std::isnan(toDouble(c.value)));
    } else {
      EXPECT_DOUBLE_EQ(toDouble(c.value), c.real);
    }
    EXPECT_EQ(toString(c.value), c.text);
  }
}

}  // namespace
}  // namespace platform::prefs
