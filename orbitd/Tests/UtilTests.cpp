#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/GnssMeasurementUsability.h"
#include "orbitd/Sources/Daemon/OrbitdUtil.h"
#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

namespace {

using namespace orbitd::util;

TEST(TickConversion, ReducesTheTimebaseAndConverts) {
  struct Case {
    uint32_t numerator, denominator;
    uint64_t ticks;
    uint64_t expectedNs;
    int expectedShift;
    const char* expectedLine;  // nullptr: neither reduction line
  };
  const std::vector<Case> cases = {
      {125, 3, 1'000'000, 41'666'666, 0, nullptr},
      {250, 6, 1'000'000, 41'666'666, 0, nullptr},  // reduced to 125/3
      {1, 1, 1, 1, 0, nullptr},
      {1, 1, 0, 0, 0, nullptr},
      {400, 1, 1000, 3 * 400 * 256, 8, "Reducing tick to ns precision to avoid overflow risk"},  // (1000 >> 8) = 3
      {97280, 1, 512, 2 * 97280 * 256, 8, "Cannot protect against overflow in tick to ns"},
      {3, 125, 125, 3, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
    platform::log::Capture capture;
    const TickToNsInfo info = makeTickToNsInfo(c.numerator, c.denominator);
    EXPECT_EQ(info.precisionReductionBits, c.expectedShift);
    if (c.expectedLine != nullptr) {
      EXPECT_TRUE(capture.contains(c.expectedLine));
    }
    EXPECT_FALSE(c.expectedLine == nullptr && capture.contains("precision")) << "unexpected reduction line";
    EXPECT_EQ(convertTicksToNs(info, c.ticks), c.expectedNs);
  }
}

TEST(TickConversion, LogsTheReducedRatio) {
  platform::log::Capture capture;
  makeTickToNsInfo(250, 6);
  EXPECT_TRUE(capture.contains("#orbitdUtil,Tick to ns info,Numerator,125,Denominator,3,PrecisionReductionBits,0"));
}

TEST(TickConversion, LargeTickCountsDoNotWrap) {
  const TickToNsInfo info = makeTickToNsInfo(125, 3);
  // 2^62 ticks x 125 overflows 64 bits; the exact result still fits.
  const uint64_t ticks = uint64_t{1} << 58;
  EXPECT_EQ(convertTicksToNs(info, ticks), static_cast<uint64_t>((static_cast<unsigned __int128>(ticks) * 125) / 3));
  // A result beyond 64 bits saturates instead of wrapping to a small time.
  EXPECT_EQ(convertTicksToNs(info, std::numeric_limits<uint64_t>::max()), std::numeric_limits<uint64_t>::max());
  TickToNsInfo zero = info;
  zero.denominator = 0;
  EXPECT_EQ(convertTicksToNs(zero, 1000), 0u);
}

TEST(TickConversion, ZeroTimebaseIsAnImpossibleState) {
  EXPECT_DEATH(makeTickToNsInfo(0, 0), "gcd result is zero");
  EXPECT_DEATH(makeTickToNsInfo(0, 5), "info.numerator is zero");
}

TEST(TickConversion, ProcessConversionUsesThePlatformTimebase) {
  // The system timebase is 125/3.
  EXPECT_EQ(convertAbsTimeInTicksToNs(1'000'000), 41'666'666u);
}

TEST(Clocks, ContinuousMinusAbsolute) {
  platform::clock::ManualClock manual(/*continuousNs=*/5'000'000'000, /*absoluteNs=*/3'000'000'000);
  platform::clock::Source* previous = platform::clock::setSource(&manual);
  uint64_t difference = 0;
  EXPECT_TRUE(getCurrentContinuousMinusAbsoluteNanoseconds(difference));
  EXPECT_EQ(difference, 2'000'000'000u);
  EXPECT_EQ(getContinuousTimeNs(), 5'000'000'000u);
  EXPECT_EQ(getAbsoluteTimeNs(), 3'000'000'000u);
  platform::clock::setSource(previous);

  platform::clock::ManualClock backwards(/*continuousNs=*/1'000, /*absoluteNs=*/2'000);
  previous = platform::clock::setSource(&backwards);
  platform::log::Capture capture;
  uint64_t untouched = 77;
  EXPECT_FALSE(getCurrentContinuousMinusAbsoluteNanoseconds(untouched));
  EXPECT_EQ(untouched, 77u);
  EXPECT_TRUE(capture.contains("#orbitdUtil,invalid tick relationship,abs,2000,cont,1000"));
  platform::clock::setSource(previous);
}

TEST(Clocks, GpsTimeFromTheCalendarClock) {
  // 2001-01-01 00:00:00 UTC is GPS second 662342400 plus 18 leap seconds.
  EXPECT_DOUBLE_EQ(gpsSecondsFromCalendar(0), 662342418.0);
  platform::clock::ManualClock manual(1, 1, /*calendarSeconds=*/788'918'400.0);
  platform::clock::Source* previous = platform::clock::setSource(&manual);
  EXPECT_DOUBLE_EQ(gpsSecondsFromCalendarClock(), 788'918'400.0 + 662342418.0);
  platform::clock::setSource(previous);
}

TEST(GpsWeek, FromCompileDateText) {
  struct Case {
    const char* text;
    int32_t week;
  };
  const std::vector<Case> cases = {
      {"Oct  1 2021 22:18:05", 2177},
      {"Jan  6 1980 00:00:00", 0},  // before the shifted epoch: truncated toward zero
      {"not a date", 0},
      {"Feb 30 2021", 0},  // no time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gpsWeekFromDateText(c.text), c.week);
  }
  const int32_t build = getGpsWeekFromBuildDate();
  EXPECT_GT(build, 2177);
  EXPECT_EQ(getGpsWeekFromBuildDate(), build);
}

TEST(TruncatedSha256, FirstFourDigestBytesBigEndian) {
  EXPECT_EQ(truncatedSha256("abc", 3), 0xBA7816BFu);
  EXPECT_EQ(truncatedSha256("", 0), 0xE3B0C442u);
  EXPECT_EQ(truncatedSha256(nullptr, 0), 0xE3B0C442u);
  platform::log::Capture capture;
  EXPECT_EQ(truncatedSha256(nullptr, 5), 0u);
  EXPECT_TRUE(capture.contains("#orbitdUtil,CC_SHA256 failed on,"));
}

TEST(CharToHex, Table) {
  const uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x5c};
  struct Case {
    size_t length;
    char separator;
    const char* text;
  };
  const std::vector<Case> cases = {
      {2, ',', "0A,FF"}, {2, '\0', "0AFF"}, {0, ',', "EmptyBuffer"}, {4, ' ', "0A FF 00 5C"}, {1, ',', "0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(charToHex(bytes, c.length, c.separator), c.text);
  }
  EXPECT_EQ(charToHex(bytes, -1L, ','), "NegativeBufferLength,-1");
  EXPECT_EQ(charToHex(bytes, 2L, ','), "0A,FF");
  EXPECT_EQ(charToHex(bytes, 0L, ','), "EmptyBuffer");
}

TEST(Stringify, IndicationTypes) {
  const std::vector<std::pair<int, const char*>> cases = {
      {0, "PROTO_DEFAULT"},
      {1, "PVTM"},
      {2, "STATUS"},
      {3, "POWER_MEASUREMENT"},
      {4, "RECOVERY_STATISTICS"},
      {5, "LTL_INFO_REQUEST"},
      {6, "unknown_6"},
      {8, "unknown_8"},
      {9, "TIME_TRANSFER_DATA"},
      {10, "EMERG_SUMMARY_REPORT"},
      {11, "EMERG_POSITION_REPORT"},
      {12, "EMERG_MEAS_REPORT"},
      {13, "EMERG_ASSISTANCE_NEEDED_REPORT"},
      {14, "EMERG_SUPL_SESSION_STATUS_REPORT"},
      {15, "EMERG_SUPL_LOCATION_ID_NEEDED_REPORT"},
      {16, "EMERG_DECODED_SUPL_INIT"},
      {17, "EMERG_FT_NEEDED"},
      {18, "DECODED_EE"},
      {19, "DECODED_RTI"},
      {20, "STOP_COMPLETED"},
      {21, "CNTIN_CLOCK_CONTROL"},
      {22, "START_COMPLETED"},
      {23, "EXCEPTION"},
      {24, "EMERG_SUPL_WLAN_MEAS_NEEDED_REPORT"},
      {25, "BB_RESET"},
      {26, "EMERG_MEAS_REPORT_WITH_ESTIMATE"},
      {27, "unknown_27"},
      {-4, "unknown_-4"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(stringify(static_cast<proto::orbitd::Indication_Type>(value)), text);
  }
}

TEST(Stringify, RequestTypesAndShortNames) {
  struct Case {
    int value;
    const char* name;
    const char* shortName;
  };
  const std::vector<Case> cases = {
      {0, "PROTO_DEFAULT", "PROTO_DEFAULT"},
      {1, "START", "START"},
      {8, "INJECT_ASSISTANCE_POSITION", "INJECT_POSITION"},
      {13, "SET_ASSISTANCE_PRESSURE", "SET_ASSISTANCE_PRESSURE"},
      {18, "SET_ASSISTANCE_MOTION_ACTIVITY_CONTEXT", "MOTION_CONTEXT"},
      {32, "PING", "PING"},
      {33, "unknown_33", "unknown_33"},
      {34, "BUILD_DEVICE", "BUILD_DEVICE"},
      {37, "FORCE_CLEAR_ALL_NV", "FORCE_CLEAR"},
      {38, "unknown_38", "unknown_38"},
      {50, "unknown_50", "unknown_50"},
      {51, "START_EMERGENCY_PREEMPTIVE_SESSION", "START_PREEMPT"},
      {55, "unknown_55", "unknown_55"},
      {59, "unknown_59", "unknown_59"},
      {63, "SET_EMERGENCY_MEASUREMENT_REPORT", "SET_EMERGENCY_MEASUREMENT_REPORT"},
      {69, "INJECT_FT_ASSISTANCE", "INJECT_FTA_1x"},
      {75, "SET_SUPL_SESSION_STATUS_REPORT", "SUPL_STATUS"},
      {76, "SET_SUPL_WLAN_MEAS", "SET_SUPL_WLAN_MEAS"},
      {77, "unknown_77", "unknown_77"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const auto type = static_cast<proto::orbitd::Request_Type>(c.value);
    EXPECT_EQ(stringify(type), c.name);
    EXPECT_EQ(shorthandStringify(type), c.shortName);
  }
}

TEST(Stringify, ResultNames) {
  const std::vector<std::pair<int, const char*>> cases = {
      {0, "kDropped"},      {1, "kSuccess"},           {2, "kAborted"},
      {3, "kInUse"},        {4, "kInvalidArgument"},   {5, "kPermissionDenied"},
      {6, "kTimeout"},      {7, "kUnavailable"},       {8, "kCompletedWithFailure"},
      {9, "unknown 9"},     {-1, "unknown -1"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(gnss::stringify(static_cast<gnss::Result>(value)), text);
  }
}

class DynlibVersion : public testing::Test {
 protected:
  static void* open(const char* name) {
    const char* dir = std::getenv("LUMARO_LIB_DIR");
    const std::string path = std::string(dir != nullptr ? dir : ORBITD_TEST_LIB_DIR) + "/" + name;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << ::dlerror();
    return library;
  }
};

TEST_F(DynlibVersion, ReadsTheEngineSymbols) {
  void* library = open("liborbitd_test_versioned_engine.so");
  ASSERT_NE(library, nullptr);
  int version = 0;
  std::string text;
  EXPECT_TRUE(getVersionNumberFromDynlib(library, version));
  EXPECT_TRUE(getVersionStringFromDynlib(library, text));
  EXPECT_EQ(version, 2302);
  EXPECT_EQ(text, "stub-engine 1.0");
  ::dlclose(library);
}

TEST_F(DynlibVersion, MissingSymbolLeavesTheOutputAndNullReadsAsText) {
  void* library = open("liborbitd_test_null_version_engine.so");
  ASSERT_NE(library, nullptr);
  platform::log::Capture capture;
  int version = 7;
  EXPECT_FALSE(getVersionNumberFromDynlib(library, version));
  EXPECT_EQ(version, 7);
  EXPECT_TRUE(capture.contains("orbitdUtil,Could not dlsym for version number"));
  std::string text = "old";
  EXPECT_TRUE(getVersionStringFromDynlib(library, text));
  EXPECT_EQ(text, "(null)");
  ::dlclose(library);

  text = "old";
  EXPECT_FALSE(getVersionStringFromDynlib(nullptr, text));
  EXPECT_EQ(text, "old");
  EXPECT_TRUE(capture.contains("orbitdUtil,Could not dlsym for version string"));
}

gnss::Measurement usableMeasurement() {
  gnss::Measurement m;
  m.svTimeNanoseconds = 1000;
  m.svTimeUncertaintyNanoseconds = 10;
  m.frequencyOffsetPpb = 3;
  m.frequencyOffsetUncertaintyPpb = 1;
  return m;
}

TEST(MeasurementUsability, EachTestAndItsBounds) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    void (*change)(gnss::Measurement&, double nan, double inf);
    bool usable;
  };
  const std::vector<Case> cases = {
      {"all good", [](gnss::Measurement&, double, double) {}, true},
      {"sv time 0", [](gnss::Measurement& m, double, double) { m.svTimeNanoseconds = 0; }, true},
      {"sv time negative", [](gnss::Measurement& m, double, double) { m.svTimeNanoseconds = -1; }, false},
      {"sv time NaN", [](gnss::Measurement& m, double n, double) { m.svTimeNanoseconds = n; }, false},
      {"unc 5000", [](gnss::Measurement& m, double, double) { m.svTimeUncertaintyNanoseconds = 5000; }, false},
      {"unc 4999.9", [](gnss::Measurement& m, double, double) { m.svTimeUncertaintyNanoseconds = 4999.9f; }, true},
      {"unc 0", [](gnss::Measurement& m, double, double) { m.svTimeUncertaintyNanoseconds = 0; }, false},
      {"unc NaN", [](gnss::Measurement& m, double, double) { m.svTimeUncertaintyNanoseconds = std::nanf(""); }, false},
      {"freq inf", [](gnss::Measurement& m, double, double i) { m.frequencyOffsetPpb = i; }, false},
      {"freq NaN", [](gnss::Measurement& m, double n, double) { m.frequencyOffsetPpb = n; }, false},
      {"freq unc 50", [](gnss::Measurement& m, double, double) { m.frequencyOffsetUncertaintyPpb = 50; }, false},
      {"freq unc 49.9", [](gnss::Measurement& m, double, double) { m.frequencyOffsetUncertaintyPpb = 49.9; }, true},
      {"freq unc 0", [](gnss::Measurement& m, double, double) { m.frequencyOffsetUncertaintyPpb = 0; }, false},
  };
  gnss::MeasurementData data;
  for (const Case& c : cases) {
    gnss::Measurement m = usableMeasurement();
    c.change(m, nan, inf);
    m.isUsable = !c.usable;  // must be overwritten
    data.report.measurements.push_back(std::move(m));
  }
  gnss::fillIsUsableFlag(data, 7);  // Tarnik family
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(data.report.measurements[i].isUsable, cases[i].usable);
  }
}

TEST(MeasurementUsability, OnlyOnTheTarnikFamily) {
  for (int32_t hardware : {0, 3, 22, 31, 41}) {
    SCOPED_TRACE(hardware);
    gnss::MeasurementData data;
    data.report.measurements.push_back(usableMeasurement());
    data.report.measurements.back().isUsable = false;
    gnss::fillIsUsableFlag(data, hardware);
    EXPECT_FALSE(data.report.measurements.back().isUsable);
  }
}

}  // namespace
