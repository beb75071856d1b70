// Result and enumeration conversions: every value in range, the edges, and
// values outside, with the error lines they log.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "orbitd/Sources/Daemon/GnssConvert.h"
#include "orbitd/Sources/Daemon/ProtobufUtil.h"
#include "platform/log/Log.h"

namespace {

namespace em = proto::gnss::Emergency;

struct Case {
  int in;
  int expected;
  size_t errorLines;
};

// One conversion family: a name for traces, the conversion from an int, the
// text its error line carries.
struct Family {
  std::string name;
  std::function<int(int)> convert;
  std::string errorText;
  std::vector<Case> cases;
};

// The error line a conversion logs for `value`: its format with the number.
std::string errorLine(const std::string& format, int value) {
  std::string line = format;
  const size_t at = line.find("%d");
  if (at != std::string::npos) line.replace(at, 2, std::to_string(value));
  return line;
}

void runFamilies(const std::vector<Family>& families) {
  for (const Family& family : families) {
    for (const Case& c : family.cases) {
      SCOPED_TRACE(family.name + " of " + std::to_string(c.in));
      platform::log::Capture capture;
      EXPECT_EQ(family.convert(c.in), c.expected);
      const auto records = capture.records();
      ASSERT_EQ(records.size(), c.errorLines);
      for (const auto& r : records) {
        EXPECT_EQ(r.level, platform::log::Level::Error);
        EXPECT_EQ(r.subsystem, "com.orvane.orbitd");
        EXPECT_EQ(r.category, "general");
        EXPECT_EQ(r.message, errorLine(family.errorText, c.in));
      }
    }
  }
}

template <typename Enum, typename Result>
std::function<int(int)> viaInt(Result (*convert)(Enum)) {
  return [convert](int v) { return static_cast<int>(convert(static_cast<Enum>(v))); };
}

TEST(ConvertEnumeration, ResultBothWays) {
  runFamilies({
      {"toProtobuf(gnss::Result)", viaInt<gnss::Result, proto::gnss::Result>(&gnss::Convert::toProtobuf),
       "unhandled gnss::Result enum %d",
       {{0, 3, 0}, {1, 1, 0}, {2, 2, 0}, {3, 4, 0}, {4, 5, 0}, {5, 6, 0}, {6, 7, 0}, {7, 8, 0},
        {8, 9, 0}, {9, 8, 1}, {-1, 8, 1}}},
      {"fromProtobuf(proto::gnss::Result)",
       viaInt<proto::gnss::Result, gnss::Result>(&gnss::Convert::fromProtobuf),
       "unhandled proto::gnss::Result enum %d",
       {{0, 7, 1}, {1, 1, 0}, {2, 2, 0}, {3, 0, 0}, {4, 3, 0}, {5, 4, 0}, {6, 5, 0}, {7, 6, 0},
        {8, 7, 0}, {9, 8, 0}, {10, 7, 1}}},
  });
  for (int v = 0; v <= 8; ++v) {
    const auto engine = static_cast<gnss::Result>(v);
    EXPECT_EQ(gnss::Convert::fromProtobuf(gnss::Convert::toProtobuf(engine)), engine) << v;
  }
}

TEST(ConvertEnumeration, AssistanceAndConfigurationEnumerations) {
  runFamilies({
      {"fromProtobuf(SignalEnvironmentType)",
       viaInt<proto::gnss::SignalEnvironmentType, int32_t>(&gnss::Convert::fromProtobuf), "Invalid value",
       {{0, 0, 0}, {1, 1, 0}, {6, 6, 0}, {7, 0, 0}, {15, 0, 0}, {16, 0, 0}, {-1, 0, 0}}},
      {"fromProtobuf(PositionAssistType)",
       viaInt<proto::gnss::PositionAssistType, int32_t>(&ProtobufUtil::fromProtobuf),
       "Invalid value %d for proto::gnss::PositionAssistType",
       {{1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {0, 0, 1}, {4, 0, 1}}},
      {"fromProtobuf(CntinStatus)",
       viaInt<proto::orbitd::CntinStatus, GnssHal::ExtensionsTarnik::CntinStatus>(&ProtobufUtil::fromProtobuf),
       "Invalid value %d for proto::gnss::CntInStatus",
       {{1, 0, 0}, {3, 2, 0}, {6, 5, 0}, {0, 2, 1}, {7, 2, 1}}},
  });
}

TEST(ConvertEnumeration, EmergencyEnumerations) {
  runFamilies({
      {"fromProtobuf(SessionProtocol)", viaInt<em::SessionProtocol, int32_t>(&ProtobufUtil::fromProtobuf),
       "Invalid value %d for proto::gnss::Emergency::SessionProtocol",
       {{1, -1, 0}, {2, 0, 0}, {5, 3, 0}, {0, -1, 1}, {6, -1, 1}}},
      {"fromProtobuf(PosProtocol)", viaInt<em::PosProtocol, int32_t>(&ProtobufUtil::fromProtobuf),
       "Invalid value %d for proto::gnss::Emergency::PosProtocol",
       {{1, -1, 0}, {4, 2, 0}, {5, 3, 0}, {0, -1, 1}, {9, -1, 1}}},
      {"fromProtobuf(ClsNetworkType)", viaInt<em::ClsNetworkType, int32_t>(&ProtobufUtil::fromProtobuf),
       "Invalid value %d for proto::gnss::Emergency::ClsNetworkType",
       {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 0, 0}, {5, 4, 0}, {0, 0, 1}, {6, 0, 1}}},
      {"fromProtobuf(WlanMeasurementResult)",
       viaInt<em::WlanMeasurementResult, int32_t>(&ProtobufUtil::fromProtobuf),
       "Invalid value %d for proto::gnss::Emergency::WlanMeasurementResult",
       {{1, 0, 0}, {5, 4, 0}, {0, 0, 1}, {6, 0, 1}}},
      {"toProtobuf(Supl::Status)",
       viaInt<gnss::Emergency::Supl::Status, em::Status>(&ProtobufUtil::toProtobuf), "Invalid value",
       {{0, 1, 0}, {31, 32, 0}, {32, 1, 0}, {33, 1, 0}, {34, 0, 0}, {-1, 0, 0}}},
      {"toProtobuf(Cplane::ErrorCodes)",
       viaInt<gnss::Emergency::Cplane::ErrorCodes, em::ErrorCodes>(&ProtobufUtil::toProtobuf),
       "Invalid value",
       {{0, 1, 0}, {-2, 2, 0}, {-4, 3, 0}, {-8, 4, 0}, {-9, 5, 0}, {-10, 6, 0}, {-13, 7, 0},
        {-14, 8, 0}, {-1, 0, 0}, {1, 0, 0}, {-3, 0, 0}}},
  });
}

// Enumeration fields converted inside records, wire to engine.
TEST(ConvertEnumeration, RecordFieldEnumerations) {
  runFamilies({
      {"LocationId.cell_type",
       [](int v) {
         em::LocationId in;
         in.set_cell_type(static_cast<em::CellType>(v));
         gnss::Emergency::Supl::LocationId out;
         ProtobufUtil::fromProtobuf(in, out);
         return out.cell_type;
       },
       "Invalid value %d for proto::gnss::Emergency::CellType",
       {{1, 0, 0}, {6, 5, 0}, {0, 0, 1}}},
      {"WcdmaCellInfo.freq_mode",
       [](int v) {
         em::LocationId in;
         in.add_wcdma_cell_info_vect()->set_freq_mode(static_cast<em::FreqMode>(v));
         gnss::Emergency::Supl::LocationId out;
         ProtobufUtil::fromProtobuf(in, out);
         return out.wcdma_cell_info_vect.at(0).freq_mode;
       },
       "Invalid value %d for proto::gnss::Emergency::FreqMode",
       {{1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {0, 0, 1}}},
      {"PositionRequest.method",
       [](int v) {
         em::PositionRequest in;
         in.set_method(static_cast<em::MethodType>(v));
         gnss::Emergency::Cplane::PositionRequest out;
         out.method = 7;
         ProtobufUtil::fromProtobuf(in, out);
         return out.method;
       },
       "Invalid value %d for proto::gnss::Emergency::MethodType",
       {{1, 255, 0}, {2, 0, 0}, {3, 1, 0}, {4, 2, 0}, {0, 255, 1}}},
      {"GpsAcqElement.doppler_uncer_ext",
       [](int v) {
         em::GpsAcqAssistance in;
         in.add_acquisition()->set_doppler_uncer_ext(static_cast<em::GpsDopplerUncMpsExt>(v));
         gnss::Emergency::Cplane::GpsAcqAssistance out;
         ProtobufUtil::fromProtobuf(in, out);
         return out.acquisition[0].doppler_uncer_ext;
       },
       "Invalid value %d for proto::gnss::Emergency::GpsDopplerUncMpsExt",
       {{1, 0, 0}, {4, 3, 0}, {5, 255, 0}, {6, 255, 0}, {0, 255, 1}}},
      {"LtlInfo.info_type",
       [](int v) {
         proto::orbitd::LtlInfo in;
         in.set_info_type(static_cast<proto::orbitd::LtlInfoType>(v));
         GnssHal::ExtensionsQuillo::LtlInfo out;
         out.info_type = 7;
         ProtobufUtil::fromProtobuf(in, out);
         return out.info_type;
       },
       "Invalid value %d for proto::orbitd::LtlInfoType",
       {{1, 255, 0}, {2, 0, 0}, {3, 1, 0}, {4, 2, 0}, {0, 255, 1}}},
      {"CellFTAssistance.result",
       [](int v) {
         em::CellFTAssistance in;
         in.set_result(static_cast<proto::gnss::Result>(v));
         gnss::Emergency::Cplane::CellFTAssistance out;
         ProtobufUtil::fromProtobuf(in, out);
         return static_cast<int>(out.result);
       },
       "unhandled proto::gnss::Result enum %d",
       {{1, 1, 0}, {3, 0, 0}, {0, 7, 1}}},
  });
}

}  // namespace
