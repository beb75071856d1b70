/*
 * Checks that the JSON and binary encodings bring a Value back unchanged, that chosen values give
 * exact bytes, and that bad input ends in an error result. The value built by sample() feeds the
 * round trips, the truncation loop, the random corruptions and the property-list test, so an entry
 * added there reaches all four. Tables of cases hold the exact JSON forms and the hostile inputs,
 * and SCOPED_TRACE makes a failure name its case. Small CodecLimits let short inputs reach the
 * depth, element and byte bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/core/PropertyList.h"
#include "platform/core/ValueCodec.h"

namespace platform {
namespace {

// Holds at least one value of each kind except FileDescriptor, which JSON refuses. NaN is left out
// as well, because it equals no value and would fail the equality checks. Several entries guard a
// distinction that is easily lost: 3u must return as UInt and 1.0 as Double, "a\0b" needs its
// explicit length to keep the zero byte, and the keys "b", "a" would expose a codec that sorts.
Value sample() {
  Dictionary inner{{"$uint", 5}};  // an ordinary dictionary that looks like a tag
  return Dictionary{
      {"null", Value()},
      {"yes", true},
      {"no", false},
      {"min", std::numeric_limits<int64_t>::min()},
      {"max", std::numeric_limits<int64_t>::max()},
      {"umax", std::numeric_limits<uint64_t>::max()},
      {"usmall", 3u},
      {"pi", 3.141592653589793},
      {"one", 1.0},
      {"tiny", 5e-324},
      {"text", "h\xc3\xa9llo \"quoted\"\n\t\\ \x01"},
      {"nul", std::string("a\0b", 3)},
      {"bytes", Value::ofData(std::string("\0\x01\xff", 3))},
      {"empty bytes", Value::ofData("")},
      {"when", Value::ofDate(788918400.25)},
      {"list", Array{1, "two", Array{}, Dictionary{}}},
      {"tagged", inner},
      {"z last", Dictionary{{"b", 1}, {"a", 2}}},
  };
}

TEST(CodecTest, BothEncodingsRoundTripEveryKindAndKeyOrder) {
  const Value value = sample();
  EncodeResult json = encodeJson(value);
  ASSERT_TRUE(json) << json.error;
  DecodeResult fromJson = decodeJson(json.bytes);
  ASSERT_TRUE(fromJson) << fromJson.error;
  EXPECT_EQ(fromJson.value, value) << json.bytes;

  EncodeResult pretty = encodeJson(value, JsonStyle{.pretty = true});
  ASSERT_TRUE(pretty);
  EXPECT_EQ(decodeJson(pretty.bytes).value, value);

  EncodeResult binary = encodeBinary(value);
  ASSERT_TRUE(binary) << binary.error;
  DecodeResult fromBinary = decodeBinary(binary.bytes);
  ASSERT_TRUE(fromBinary) << fromBinary.error;
  EXPECT_EQ(fromBinary.value, value);
  // Canonical: encoding the decoded value gives the same bytes.
  EXPECT_EQ(encodeBinary(fromBinary.value).bytes, binary.bytes);
}

// The table is used in both directions: the encoder must produce exactly this text, and the
// decoder must turn the text into an equal value of the same kind. A lone "$data" key is wrapped
// in "$dict" because it would otherwise read as Data; with a second key beside it there is no
// ambiguity and no wrapper.
TEST(CodecTest, JsonFormsOfKindsJsonLacks) {
  struct Case {
    Value value;
    std::string json;
  };
  const std::vector<Case> cases = {
      {Value(7u), R"({"$uint":7})"},
      {Value(7), "7"},
      {Value(7.0), "7.0"},
      {Value::ofDate(1.5), R"({"$date":1.5})"},
      {Value::ofData(std::string("\0\x01\x02\xff", 4)), R"({"$data":"AAEC/w=="})"},
      {Value(HUGE_VAL), R"({"$double":"inf"})"},
      {Value(Dictionary{{"$data", "x"}}), R"({"$dict":{"$data":"x"}})"},
      {Value(Dictionary{{"$data", "x"}, {"b", 1}}), R"({"$data":"x","b":1})"},
      {Value(Dictionary{{"$other", 1}}), R"({"$other":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EncodeResult encoded = encodeJson(c.value);
    ASSERT_TRUE(encoded) << encoded.error;
    EXPECT_EQ(encoded.bytes, c.json);
    EXPECT_EQ(decodeJson(c.json).value, c.value);
  }
  // NaN can't be a table row, since the EXPECT_EQ on the decoded value would fail even for a
  // correct result.
  DecodeResult nan = decodeJson(R"({"$double":"nan"})");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(nan.value.isDouble() && std::isnan(nan.value.doubleValue()));
  // Hand-written files: big integers read as UInt, fractions as Double.
  EXPECT_EQ(decodeJson("18446744073709551615").value, Value(std::numeric_limits<uint64_t>::max()));
  // INT64_MAX is the last plain integer that reads as Int. Comparing with a Value checks the kind
  // too, as an Int and a UInt of the same number are unequal.
  EXPECT_EQ(decodeJson("9223372036854775807").value, Value(std::numeric_limits<int64_t>::max()));
  EXPECT_EQ(decodeJson("2e0").value, Value(2.0));
  // After the tag, nine 0xff bytes carry 7 bits each, 63 in all, and the final 0x01 supplies bit
  // 63, which gives UINT64_MAX in the full 10 bytes.
  EXPECT_EQ(decodeBinary("\x04\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01").value,
            Value(std::numeric_limits<uint64_t>::max()));
}

TEST(CodecTest, FileDescriptorsOnlyTravelInBinary) {
  Value message = Dictionary{{"fd", Value::ofFileDescriptor(2)}};
  EXPECT_FALSE(encodeJson(message));
  EncodeResult binary = encodeBinary(message);
  ASSERT_TRUE(binary);
  EXPECT_EQ(decodeBinary(binary.bytes).value["fd"].fileDescriptorIndex(), 2u);
  // The four 0x80 bytes contribute 28 zero bits and 0x10 shifted left by 28 is 2^32, one more than
  // a descriptor index can hold.
  EXPECT_FALSE(decodeBinary(std::string("\x0b\x80\x80\x80\x80\x10", 6)));  // 2^32
}

TEST(CodecTest, EncodersRejectWhatTheyCannotWrite) {
  EXPECT_FALSE(encodeJson(Value("bad \xff utf8")));
  EXPECT_FALSE(encodeBinary(Value("bad \xff utf8")));
  // Keys are checked like string values: 0xc3 starts a two-byte sequence whose second byte is
  // absent.
  EXPECT_FALSE(encodeJson(Dictionary{{"\xc3", 1}}));
  // The tagged form for non-finite numbers exists for Double, not for Date.
  EXPECT_FALSE(encodeJson(Value::ofDate(std::nan(""))));
  Value deep = Value();
  // Wraps the null ten times, so it ends at depth 11, well beyond the limit of 5 set below.
  for (int i = 0; i < 10; ++i) deep = Array{deep};
  CodecLimits shallow;
  shallow.maxDepth = 5;
  EXPECT_FALSE(encodeJson(deep, {}, shallow));
  EXPECT_FALSE(encodeBinary(deep, shallow));
  CodecLimits small;
  small.maxBytes = 10;
  // The output would take 22 bytes: a tag, a one-byte length and 20 characters.
  EXPECT_FALSE(encodeBinary(Value(std::string(20, 'x')), small));
  std::string frame = "HDR";
  EXPECT_FALSE(encodeBinaryInto(Value(std::string(20, 'x')), frame, small).empty());
  EXPECT_EQ(frame, "HDR");  // left as it was
  EXPECT_TRUE(encodeBinaryInto(Value(1), frame).empty());
  // 0x03 is the Int tag, and zigzag maps 1 to 2.
  EXPECT_EQ(frame, std::string("HDR\x03\x02", 5));
}

TEST(CodecTest, HostileJsonGivesAnError) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The unclosed "deep" inputs must end in an error result instead of exhausting the stack. The
  // two integer rows lie one step outside the ranges, just below INT64_MIN and just above
  // UINT64_MAX. The tag rows show that a malformed tag object is an error and does not fall back
  // to an ordinary dictionary.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"truncated object", R"({"a": [1, 2)"},
      {"trailing garbage", "1 2"},
      {"duplicate key", R"({"a": 1, "a": 2})"},
      {"deep arrays", std::string(100000, '[')},
      {"deep objects", [] {
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "{\"a\":";
         return s;
       }()},
      {"integer below int64", "-9223372036854775809"},
      {"integer above uint64", "18446744073709551616"},
      {"bad utf8", "\"\xff\""},
      {"lone surrogate", R"("\ud800")"},
      {"uint tag with text", R"({"$uint": "5"})"},
      {"uint tag negative", R"({"$uint": -1})"},
      {"date tag with text", R"({"$date": "today"})"},
      {"data tag not base64", R"({"$data": "***"})"},
      {"data tag unpadded", R"({"$data": "AAE"})"},
      {"double tag unknown", R"({"$double": "big"})"},
      {"dict tag not object", R"({"$dict": 1})"},
      {"nested bad tag", R"([{"x": {"$uint": 1.5}}])"},
      {"nan literal", "NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeResult result = decodeJson(c.text);
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error.empty());
    // A failed decode must not hand out the part it had already built.
    EXPECT_TRUE(result.value.isNull());
  }
  CodecLimits limits;
  limits.maxElements = 100;
  std::string many = "[";
  for (int i = 0; i < 200; ++i) many += i ? ",0" : "0";
  many += "]";
  // The array counts as a value too, so this input has 201 against a limit of 100.
  EXPECT_FALSE(decodeJson(many, limits));
  EXPECT_TRUE(decodeJson(many));
  // Resetting to the defaults keeps each check down to one lowered limit.
  limits = {};
  limits.maxDepth = 3;
  // The outer array is at depth 1, the inner one at 2 and the number at 3, which is just allowed;
  // one more pair of brackets moves the number to 4.
  EXPECT_TRUE(decodeJson("[[1]]", limits));
  EXPECT_FALSE(decodeJson("[[[1]]]", limits));
  limits = {};
  limits.maxBytes = 4;
  EXPECT_FALSE(decodeJson("12345", limits));
}

TEST(CodecTest, HostileBinaryGivesAnError) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  using namespace std::string_literals;
  // The s suffix keeps embedded zero bytes, which a plain literal would end at. The literal before
  // "abc" is split because those letters are hex digits and would join the escape. In "varint over
  // 64 bits" the tenth byte, 0x02, would set bit 64. In "deep arrays" the 0x09 bytes pair up as
  // tag and count 9, so 1000 of them open 500 nested arrays, past the default depth of 128.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"unknown tag", "\x0c"s},
      {"trailing byte", "\x00\x00"s},
      {"truncated double", "\x05\x00\x00"s},
      {"string longer than input", "\x06\x05" "abc"s},
      {"huge string length", "\x06\xff\xff\xff\xff\xff\xff\xff\xff\x7f"s},
      {"huge array count", "\x09\xff\xff\xff\xff\x0f"s},
      {"huge dictionary count", "\x0a\xff\xff\xff\xff\xff\xff\xff\xff\x01"s},
      {"varint too long", "\x04\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01"s},
      {"varint over 64 bits", "\x04\xff\xff\xff\xff\xff\xff\xff\xff\xff\x02"s},
      {"overlong varint", "\x04\x80\x00"s},
      {"bad utf8 string", "\x06\x01\xff"s},
      {"bad utf8 key", "\x0a\x01\x01\xff\x00"s},
      {"duplicate key", "\x0a\x02\x01k\x00\x01k\x00"s},
      {"deep arrays", std::string(1000, '\x09').append(1, '\x01') + "\x00"s},
      {"truncated dictionary", "\x0a\x02\x01k\x00"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeResult result = decodeBinary(c.bytes);
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error.empty());
    // The offset may equal the size, for input that ends too early, but must not point beyond it.
    EXPECT_LE(result.offset, c.bytes.size());
  }
  // Every proper prefix of a valid encoding is truncated input.
  const std::string full = encodeBinary(sample()).bytes;
  for (size_t n = 0; n < full.size(); ++n) {
    EXPECT_FALSE(decodeBinary(std::string_view(full).substr(0, n))) << n;
  }
  CodecLimits limits;
  limits.maxElements = 10;
  // Encoding runs under the default limits, so the decoder is what rejects the 21 values.
  EXPECT_FALSE(decodeBinary(encodeBinary(Value(Array(20, Value()))).bytes, limits));
}

// Random bytes and random corruptions of valid encodings: each decode either
// succeeds with a value that round-trips or gives an error; nothing crashes
// or allocates beyond the limits (the sanitizer build checks both).
TEST(CodecTest, RandomAndCorruptedInputIsHandled) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 random(12345);
  const std::string binary = encodeBinary(sample()).bytes;
  const std::string json = encodeJson(sample()).bytes;
  // Applies one to four edits to its own copy. The loop stops once the string is empty, because
  // the next position would be taken modulo zero; erase may ask for more bytes than remain, which
  // std::string cuts short.
  auto mutate = [&](std::string bytes) {
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0: bytes[at] = static_cast<char>(random()); break;
        case 1: bytes.erase(at, 1 + random() % 8); break;
        case 2: bytes.insert(at, 1, static_cast<char>(random())); break;
        default: bytes.resize(at); break;
      }
    }
    return bytes;
  };
  // Counts successful decodes, so that the test can't pass with the success branches never
  // entered.
  size_t decoded = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string noise(random() % 64, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    for (const std::string& input : {mutate(binary), noise}) {
      DecodeResult result = decodeBinary(input);
      if (result) {
        ++decoded;
        EncodeResult again = encodeBinary(result.value);
        ASSERT_TRUE(again) << again.error;
        // Compares kinds rather than values, since corrupted bytes may decode to a NaN, which is
        // unequal even to itself.
        EXPECT_EQ(decodeBinary(again.bytes).value.kind(), result.value.kind());
      } else {
        EXPECT_FALSE(result.error.empty());
      }
    }
    for (const std::string& input : {mutate(json), noise}) {
      DecodeResult result = decodeJson(input);
      if (result) {
        ++decoded;
        EXPECT_TRUE(encodeJson(result.value)) << input;
      } else {
        EXPECT_FALSE(result.error.empty());
      }
    }
  }
  EXPECT_GT(decoded, 0u);
}

TEST(PropertyListTest, BytesInEitherFormDecode) {
  const Value value = sample();
  for (PropertyListFormat format : {PropertyListFormat::Json, PropertyListFormat::Binary}) {
    EncodeResult encoded = encodePropertyList(value, format);
    ASSERT_TRUE(encoded) << encoded.error;
    // No format is passed here, so the decoder has to tell the two forms apart from the bytes.
    DecodeResult decoded = decodePropertyList(encoded.bytes);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.value, value);
  }
  // Four header bytes come before the binary encoding, which for null is the single byte 0x00. The
  // header without a value after it is an error, as the next check shows.
  EXPECT_EQ(encodePropertyList(Value(), PropertyListFormat::Binary).bytes, std::string("\0LV1\0", 5));
  EXPECT_FALSE(decodePropertyList(std::string("\0LV1", 4)));
  EXPECT_FALSE(decodePropertyList("not a property list"));
}

}  // namespace
}  // namespace platform
