/*
 * Checks the tool's lowest layers without starting it: number parsing and clock arithmetic, the
 * event filter language, and the trace file with its chunk codecs. The number and filter tests are
 * tables of text and expected result. The file tests build bytes in memory with TraceWriter, read
 * them back through TraceFile::fromBytes and hand the payloads to the decoders. The bytes from
 * sampleFile serve both as the round-trip subject and as the sound file that is then damaged in
 * one place per case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "services/hitchtrace/Platform/KernelTrace.h"
#include "services/hitchtrace/Platform/TraceChunks.h"
#include "services/hitchtrace/Platform/TraceFile.h"
#include "services/hitchtrace/Platform/TraceFormat.h"
#include "services/hitchtrace/Sources/NumberParsing.h"

namespace hitchtrace {
namespace {

// The prefix picks the base, so "010" is octal 8, and "09" is refused because 9 is not an octal
// digit. The whole text must be digits: a sign, a blank or a unit refuses it.
TEST(NumberParsing, UnsignedAcceptsTheThreeBasesAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<uint64_t> value;
  } cases[] = {
      {"10", 10},
      {"010", 8},
      {"0x10", 16},
      {"0", 0},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},  // does not fit: no wrap to 0
      {"-1", std::nullopt},                    // strtoull would wrap to the largest value
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"", std::nullopt},
      {"12MB", std::nullopt},
      {"0x", std::nullopt},
      {"09", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseUnsigned(c.text), c.value);
  }
}

// Decimal only, unlike parseUnsigned: "0x10" is refused here. Both ends of the range are tried one
// step beyond the limit.
TEST(NumberParsing, Int32RefusesValuesBeyond32Bits) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"42", 42},
      {"-1", -1},
      {"2147483647", INT32_MAX},
      {"2147483648", std::nullopt},
      {"4294967297", std::nullopt},  // would read as pid 1 when cut to 32 bits
      {"-2147483649", std::nullopt},
      {"0x10", std::nullopt},
      {"12abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseInt32(c.text), c.value);
  }
}

// At 125/3 ns per tick one second is 1e9 * 3 / 125 = 24,000,000 ticks, so one second before tick
// 48,000,000 is tick 24,000,000.
TEST(NumberParsing, TicksBeforeSaturatesAtTheClockStart) {
  // 24 MHz ticks: timebase 125/3.
  EXPECT_EQ(ticksBefore(48'000'000, 1, 125, 3), 24'000'000u);
  // Two seconds reach exactly tick 0, and three would go below it; both give 0 rather than a huge
  // wrapped value.
  EXPECT_EQ(ticksBefore(48'000'000, 2, 125, 3), 0u);
  EXPECT_EQ(ticksBefore(48'000'000, 3, 125, 3), 0u);
  // The seconds overflow 64 bits once turned into nanoseconds, so the product has to saturate too,
  // not just the subtraction.
  EXPECT_EQ(ticksBefore(UINT64_MAX, UINT64_MAX, 1, 1), 0u);
  EXPECT_EQ(saturatingSub(3, 5), 0u);
  EXPECT_EQ(saturatingAdd(UINT64_MAX, 1), UINT64_MAX);
  EXPECT_EQ(saturatingMul(UINT64_MAX / 2, 3), UINT64_MAX);
}

// C takes an 8-bit class and S a 16-bit class and subclass, hence the refusals at 256 and 65536.
// The description comes from the bitmap, not the text: items appear in ascending order (0x2104
// before class 0x25), in hex, and once even if given twice (S257 is S0x0101).
TEST(FilterDescriptor, ParsesItemsAndDescribesTheBitmapCanonically) {
  struct Case {
    const char* descriptor;
    bool accepted;
    const char* description;
  } cases[] = {
      {"C0x25", true, "C0x25"},
      {"C37,S0x2104", true, "S0x2104,C0x25"},
      {"S0x0101,S257", true, "S0x0101"},
      {"ALL", true, "ALL"},
      {"C256", false, ""},
      {"S65536", false, ""},
      {"", false, ""},
      {"C0x25,", false, ""},
      {"C 1", false, ""},
      {"X1", false, ""},
      {"C-1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    // A fresh zeroed bitmap per case keeps the bits of one descriptor out of the next description.
    std::vector<uint8_t> bitmap(kerntrace::kFilterBytes, 0);
    const int result = kerntrace::trace_parse_filter(c.descriptor, bitmap.data());
    EXPECT_EQ(result == 0, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(kerntrace::filter_description(bitmap.data()), c.description);
    }
  }
}

// Three chunks follow the file header: 8 bytes of machine description, 5 bytes of metadata and one
// 64-bit event. The odd metadata length is what exercises the padding.
std::string sampleFile() {
  TraceWriter writer;
  writer.addHeaderChunk(format::kTagMachine, encodeMachine({4, true}));
  writer.addChunk(format::kTagMetadata, std::string(5, 'x'));  // padded to 8
  writer.addChunk(format::kTagEvents64, encodeEvents({{1, 2, 0x01020000, 3, {}}}, true));
  return writer.bytes();
}

TEST(TraceFile, ReadsBackWhatTheWriterWrote) {
  const std::string bytes = sampleFile();
  ASSERT_EQ(bytes.size() % format::kChunkAlignment, 0u);
  int err = -1;
  auto file = TraceFile::fromBytes(bytes, err);
  ASSERT_TRUE(file) << err;
  ASSERT_EQ(file->chunks().size(), 3u);
  EXPECT_TRUE(file->chunks()[0].isHeader());
  EXPECT_EQ(file->chunks()[1].tag, format::kTagMetadata);
  // The stored size is 5, so the three padding bytes do not show up in the data.
  EXPECT_EQ(file->data(file->chunks()[1]), "xxxxx");
  auto events = decodeEvents(format::kTagEvents64, file->data(file->chunks()[2]));
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ((*events)[0].debugid, 0x01020000u);
  EXPECT_EQ((*events)[0].cpu, 3u);
}

TEST(TraceFile, RefusesMalformedFiles) {
  const std::string good = sampleFile();
  auto withSize = [&](uint64_t size) {
    std::string bytes = good;
    // The size field of the second chunk (after the file header and the
    // 8-byte machine chunk).
    const size_t at = format::kFileHeaderSize + format::kChunkHeaderSize + 8 + 8;
    // The size field is little-endian, lowest byte first.
    for (int i = 0; i < 8; ++i) bytes[at + i] = char((size >> (8 * i)) & 0xFF);
    return bytes;
  };
  std::string badKind = good;
  // The chunk kind sits 4 bytes into the chunk header; this changes the first chunk's.
  badKind[format::kFileHeaderSize + 4] = 7;
  std::string badMajor = good;
  badMajor[4] = 2;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", good.substr(0, 10)},
      {"bad magic", "XXXX" + good.substr(4)},
      {"newer major version", badMajor},
      {"unknown chunk kind", badKind},
      {"truncated chunk header", good.substr(0, format::kFileHeaderSize + 8)},
      {"truncated payload", good.substr(0, good.size() - 8)},
      {"size past the end", withSize(1 << 20)},
      {"size that wraps", withSize(UINT64_MAX - 4)},
      {"missing padding", good.substr(0, format::kFileHeaderSize + 24 + 16 + 5)},
  };
  // The wrapping size is the subtle row: rounding UINT64_MAX - 4 up to 8 bytes adds 7 and
  // overflows to 2, so a bounds check made on the rounded sum would let it pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int err = 0;
    EXPECT_FALSE(TraceFile::fromBytes(c.bytes, err));
    EXPECT_EQ(err, EINVAL);
  }
}

TEST(TraceChunks, DecodersRefuseWrongSizesAndRanges) {
  EXPECT_FALSE(decodeMachine(encodeMachine({0, true})));
  EXPECT_FALSE(decodeMachine(encodeMachine({format::kMaxCpus + 1, true})));
  EXPECT_FALSE(decodeMachine(std::string(7, '\0')));
  EXPECT_FALSE(decodeTimebase(encodeTimebase({0, 1})));
  EXPECT_FALSE(decodeEvents(format::kTagEvents32, std::string(33, '\0')));
  // The tag is checked as well as the size: an empty payload does not make a metadata chunk an
  // events chunk.
  EXPECT_FALSE(decodeEvents(format::kTagMetadata, ""));
  EXPECT_FALSE(decodeThreadMap(std::string(31, '\0')));

  TraceEvent event{0x1122334455667788, 0xAABBCCDDEEFF0011, 0x25040014, 7, {1, 2, 3, 4}};
  // The 32-bit record keeps the full timestamp but just the low half of the thread id:
  // 0xAABBCCDDEEFF0011 becomes 0xEEFF0011.
  auto narrow = decodeEvents(format::kTagEvents32, encodeEvents({event}, false));
  ASSERT_TRUE(narrow);
  EXPECT_EQ((*narrow)[0].timestamp, event.timestamp);
  EXPECT_EQ((*narrow)[0].thread, 0xEEFF0011u);
  EXPECT_EQ((*narrow)[0].debugid, event.debugid);
  EXPECT_EQ((*narrow)[0].cpu, 7u);

  auto map = decodeThreadMap(encodeThreadMap({{9, 42, "a-command-name-longer-than-15"}}));
  ASSERT_TRUE(map);
  EXPECT_EQ((*map)[0].pid, 42);
  // Command names are cut to 15 characters on the way through the thread map.
  EXPECT_EQ((*map)[0].command, "a-command-name-");
}

}  // namespace
}  // namespace hitchtrace
