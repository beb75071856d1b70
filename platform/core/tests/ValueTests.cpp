/*
 * Tests the Value type, its Dictionary and the text helpers for Base64 and UTF-8. Tables of cases
 * run each input through the same checks, with SCOPED_TRACE naming the one that fails. The Value
 * tests fix which conversions succeed and what a mismatch yields, the Dictionary test follows one
 * object through a chain of edits, and the text test pairs valid input with malformed input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Text.h"
#include "platform/core/Value.h"

namespace platform {
namespace {

TEST(ValueTest, TypedReadsNeverFailAndMistypedReadsAreEmpty) {
  struct Case {
    const char* name;
    Value value;
    bool boolean;
    int64_t int64;
    uint64_t uint64;
    double real;
    std::string text;
  };
  // Numbers convert only when the target type can hold them: -5 has no uint64 form and 2.5 no
  // integer form, so both read as 0, while 42.0 reads as 42. Booleans, dates and the string "12"
  // do not turn into numbers. As doubles, the largest int64 and uint64 round to 2^63 and 2^64.
  const std::vector<Case> cases = {
      {"null", Value(), false, 0, 0, 0.0, ""},
      {"true", Value(true), true, 0, 0, 0.0, ""},
      {"int", Value(-5), false, -5, 0, -5.0, ""},
      {"int max", Value(std::numeric_limits<int64_t>::max()), false, INT64_MAX, uint64_t(INT64_MAX),
       9223372036854775807.0, ""},
      {"uint big", Value(std::numeric_limits<uint64_t>::max()), false, 0, UINT64_MAX, 18446744073709551615.0, ""},
      {"uint small", Value(7u), false, 7, 7, 7.0, ""},
      {"double integral", Value(42.0), false, 42, 42, 42.0, ""},
      {"double fraction", Value(2.5), false, 0, 0, 2.5, ""},
      {"double huge", Value(1e300), false, 0, 0, 1e300, ""},
      {"double nan", Value(std::nan("")), false, 0, 0, std::nan(""), ""},
      {"string", Value("12"), false, 0, 0, 0.0, "12"},
      {"data", Value::ofData("ab"), false, 0, 0, 0.0, ""},
      {"date", Value::ofDate(3.0), false, 0, 0, 0.0, ""},
      {"array", Value(Array{1, 2}), false, 0, 0, 0.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.boolValue(), c.boolean);
    EXPECT_EQ(c.value.int64Value(), c.int64);
    EXPECT_EQ(c.value.uint64Value(), c.uint64);
    // NaN compares unequal to itself, so EXPECT_EQ could not pass for that case.
    if (std::isnan(c.real)) {
      EXPECT_TRUE(std::isnan(c.value.doubleValue()));
    } else {
      EXPECT_EQ(c.value.doubleValue(), c.real);
    }
    EXPECT_EQ(c.value.stringValue(), c.text);
    EXPECT_EQ(c.value.dataValue() != nullptr, c.value.isData());
    EXPECT_EQ(c.value.dateValue().has_value(), c.value.isDate());
    EXPECT_FALSE(c.value.fileDescriptorIndex().has_value());
    EXPECT_TRUE(c.value["missing"].isNull());
    // The size_t type picks lookup by position. Index 5 is past the end of the two-element array,
    // and for the other kinds there is nothing to index; both give null.
    EXPECT_TRUE(c.value[size_t{5}].isNull());
  }
  EXPECT_EQ(*Value::ofFileDescriptor(3).fileDescriptorIndex(), 3u);
  // Empty data is data, not absent.
  ASSERT_NE(Value::ofData("").dataValue(), nullptr);
  EXPECT_TRUE(Value::ofData("").dataValue()->empty());
}

// Equality compares the kind as well as the content, so a signed 1, an unsigned 1 and 1.0 all
// differ, although each reads as 1 through int64Value.
TEST(ValueTest, KindsAreDistinctInEquality) {
  EXPECT_NE(Value(1), Value(1u));
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_NE(Value::ofDate(1.0), Value(1.0));
  EXPECT_NE(Value::ofData("a"), Value("a"));
  EXPECT_EQ(Value(Dictionary{{"a", 1}, {"b", Array{true, "x"}}}),
            Value(Dictionary{{"a", 1}, {"b", Array{true, "x"}}}));
  // Order is part of a dictionary.
  EXPECT_NE(Value(Dictionary{{"a", 1}, {"b", 2}}), Value(Dictionary{{"b", 2}, {"a", 1}}));
}

TEST(DictionaryTest, KeepsInsertionOrderThroughReplaceAndRemove) {
  // Large enough to use the index, with removals that shift positions.
  Dictionary dictionary;
  for (int i = 0; i < 40; ++i) dictionary.set("k" + std::to_string(i), i);
  // Setting an existing key changes its value in place; k3 keeps its position.
  dictionary.set("k3", "replaced");
  EXPECT_TRUE(dictionary.remove("k0"));
  EXPECT_FALSE(dictionary.remove("k0"));
  EXPECT_TRUE(dictionary.remove("k20"));
  dictionary.set("k0", "again");
  ASSERT_EQ(dictionary.size(), 39u);
  EXPECT_EQ(dictionary.entries().front().first, "k1");
  // With k0 gone, k1, k2 and k3 stand at positions 0, 1 and 2. The k0 set again counts as new and
  // goes to the end, which gives 40 - 2 + 1 = 39 entries.
  EXPECT_EQ(dictionary.entries()[2].first, "k3");
  EXPECT_EQ(dictionary.entries().back().first, "k0");
  for (int i = 1; i < 40; ++i) {
    if (i == 20) continue;
    const Value* value = dictionary.find("k" + std::to_string(i));
    ASSERT_NE(value, nullptr) << i;
    if (i != 3) {
      EXPECT_EQ(value->int64Value(), i);
    }
  }
  EXPECT_EQ(dictionary.find("k3")->stringValue(), "replaced");
  EXPECT_EQ(dictionary.find("k20"), nullptr);
  // Shrinking below the index threshold still finds every key.
  for (int i = 4; i < 40; ++i) dictionary.remove("k" + std::to_string(i));
  // What remains is k1, k2, k3 and the re-added k0.
  EXPECT_EQ(dictionary.size(), 4u);
  EXPECT_EQ(dictionary.find("k0")->stringValue(), "again");
  EXPECT_EQ(dictionary.find("k2")->int64Value(), 2);
}

TEST(ValueTest, ChainedLookupAndMutation) {
  Value value = Dictionary{{"outer", Dictionary{{"list", Array{10, 20}}}}};
  EXPECT_EQ(value["outer"]["list"][size_t{1}].int64Value(), 20);
  // A missing key yields a null Value that can itself be subscripted, so a chain needs no check at
  // each step.
  EXPECT_TRUE(value["outer"]["nothing"]["deeper"].isNull());
  EXPECT_TRUE(value.set("n", 1));
  // A kind mismatch is reported by false: set needs a dictionary and append an array.
  EXPECT_FALSE(Value(3).set("n", 1));
  EXPECT_FALSE(value.append(1));
  Value list = Value::emptyArray();
  EXPECT_TRUE(list.append("x"));
  EXPECT_EQ(list.size(), 1u);
}

TEST(TextTest, Base64AndUtf8) {
  const Bytes all = [] {
    Bytes b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<uint8_t>(i));
    return b;
  }();
  // Lengths 0 to 7 cover each remainder modulo 3, and so each amount of padding.
  for (size_t n = 0; n < 8; ++n) {
    Bytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(decodeBase64(encodeBase64(part)), part);
  }
  EXPECT_EQ(decodeBase64(encodeBase64(all)), all);
  EXPECT_EQ(encodeBase64(Bytes{0, 1, 2, 0xff}), "AAEC/w==");
  // In turn: a lone character, missing padding, data after padding, nonzero unused bits (twice), a
  // further group after padding, a space, and characters outside the alphabet.
  for (const char* bad : {"A", "AAE", "AA=A", "AB==", "AAF=", "AA==AAAA", "A A=", "****"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(decodeBase64(bad).has_value());
  }
  EXPECT_TRUE(isValidUtf8("plain \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
  // In turn: a cut-off sequence, an overlong slash, the surrogate U+D800, U+110000 just past the
  // last code point, a byte that UTF-8 never uses, and a three-byte sequence missing its end.
  for (const char* bad : {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "\xe2\x82"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(isValidUtf8(bad));
  }
}

}  // namespace
}  // namespace platform
