/*
 * Exercises the statistics code directly, with no trace file or tool run. Sizes and times are
 * checked as formatted text at the points where the unit changes. FrequencyTable and
 * TraceStatistics are fed single events and intervals, then asked for their report. The clock
 * conversion is passed in as a function, so a test can make it succeed or fail.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "services/hitchtrace/Sources/Statistics.h"

namespace hitchtrace {
namespace {

// The unit is chosen before rounding, so one byte short of a megabyte reads "1024.00 kB". GB is
// the largest unit: 3 * 2^39 bytes stay 1536 GB.
TEST(Statistics, SizeTextPicksTheUnitAtEachBoundary) {
  struct Case {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0.00 B"},
      {1023, "1023.00 B"},
      {1024, "1.00 kB"},
      {32000, "31.25 kB"},
      {1048575, "1024.00 kB"},
      {1048576, "1.00 MB"},
      {(uint64_t(1) << 30) - 1, "1024.00 MB"},
      {uint64_t(1) << 30, "1.00 GB"},
      {uint64_t(3) << 39, "1536.00 GB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(formatUnit(sizeText(c.bytes)), c.text);
  }
}

// Times step by 1000, not 1024, and stop at seconds: 90 s does not turn into minutes.
TEST(Statistics, TimeTextPicksTheUnitAtEachBoundary) {
  struct Case {
    uint64_t ns;
    const char* text;
  } cases[] = {
      {999, "999.00 ns"},
      {1000, "1.00 µs"},
      {1'500'000, "1.50 ms"},
      {999'999'999, "1000.00 ms"},
      {1'000'000'000, "1.00 s"},
      {90'000'000'000, "90.00 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ns);
    EXPECT_EQ(formatUnit(timeText(c.ns)), c.text);
  }
}

TEST(Statistics, FrequencyTableCountsByClassAndSubclassAndSorts) {
  FrequencyTable table;
  // The ids end in 14, 15 and 16; the low 16 bits do not count, so they share one row.
  for (int i = 0; i < 3; ++i) table.count(0x25040014 | uint32_t(i));  // same class and subclass
  table.count(0x01020000);
  // The argument is the total for the percentages: 1 of 4 and 3 of 4.
  EXPECT_EQ(table.lines(4),
            "\t\tC0x01,S0x02:        1 events (25.00%)\n"
            "\t\tC0x25,S0x04:        3 events (75.00%)\n");
  table.sortByCount();
  EXPECT_EQ(table.entries()[0].cls, 0x25u);
  EXPECT_EQ(table.lines(4),
            "\t\tC0x25,S0x04:        3 events (75.00%)\n"
            "\t\tC0x01,S0x02:        1 events (25.00%)\n");
}

// One tick is one nanosecond; returning 0 means the conversion worked.
int convertIdentity(uint64_t ticks, uint64_t* ns) {
  *ns = ticks;
  return 0;
}

// The zero-time event still counts in the frequencies and the size (3 * 32 = 96 B), but the
// history is 1,500,500 - 500 ticks. PET samples and intervals come in by their own calls and add
// nothing to the event count.
TEST(Statistics, ReportCountsHistoryPetSamplesAndSamplingPerProcessor) {
  TraceStatistics stats(2);
  // The first event at time 0 does not start the history: the first
  // non-zero timestamp does.
  stats.onEvent({0, 1, 0x25040014, 0, {}});
  stats.onEvent({500, 1, 0x25040014, 0, {}});
  stats.onEvent({1'500'500, 1, 0x25040015, 1, {}});
  stats.onPetSample({0, 1, 0x25040014, 0, {}});
  stats.onPetSample({0, 1, 0x25040015, 0, {}});  // start qualifier: not a sample
  // The time goes to the processor of the end event: 350 - 100 = 250 on CPU 1. CPU 0 ends up with
  // none and gets no line.
  stats.onSamplingInterval({100, 1, 0x25020009, 0, {}}, {350, 1, 0x2502000A, 1, {}});
  stats.onSamplingInterval({900, 1, 0x25020009, 0, {}}, {400, 1, 0x2502000A, 1, {}});  // backwards
  stats.onSamplingInterval({100, 1, 0x25020009, 0, {}}, {200, 1, 0x2502000A, 2, {}});  // no CPU 2
  int status = -1;
  EXPECT_EQ(stats.report(false, convertIdentity, status),
            "\tFrequencies:\n"
            "\t\tC0x25,S0x04:        3 events (100.00%)\n"
            "\tAmount of kerntrace history collected: 1.50 ms\n"
            "\tTotal hitchtrace buffer size : 96.00 B\n"
            "\n"
            "\tNumber of PET samples: 1\n"
            "\tTime spent sampling in CPU 1: 250.00 ns\n");
  EXPECT_EQ(status, 0);
}

// With 64-bit records two events take 128 B. Both the history (20 - 10) and the sampling time (5 -
// 1) fall back to raw ticks.
TEST(Statistics, FailedConversionsPrintTicksAndBecomeTheStatus) {
  TraceStatistics stats(1);
  stats.onEvent({10, 1, 0x01000000, 0, {}});
  stats.onEvent({20, 1, 0x01000000, 0, {}});
  stats.onSamplingInterval({1, 1, 0, 0, {}}, {5, 1, 0, 0, {}});
  int status = 0;
  const std::string report = stats.report(
      true, [](uint64_t, uint64_t*) { return ENODATA; }, status);
  EXPECT_NE(report.find("\tAmount of kerntrace history collected: 10 mach abs time\n"),
            std::string::npos);
  EXPECT_NE(report.find("\tTotal hitchtrace buffer size : 128.00 B\n"), std::string::npos);
  EXPECT_NE(report.find("\tTime spent in sampling in CPU 0: 4ticks abs time\n"), std::string::npos);
  EXPECT_EQ(status, ENODATA);
}

}  // namespace
}  // namespace hitchtrace
