// The wire schemas: every message type round-trips, absent fields read as the
// schema's defaults, and hand-built bytes parse to the values their field
// numbers name.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "orbitd/Sources/Protobuf/Generated/GnssEmergencyTypes.pb.h"
#include "orbitd/Sources/Protobuf/Generated/GnssTypes.pb.h"
#include "orbitd/Sources/Protobuf/Generated/OrbitdProtocol.pb.h"
#include "orbitd/Sources/Protobuf/Generated/VeskGnssMeasApi.pb.h"
#include "orbitd/Tests/ProtoReflection.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;

struct SchemaFile {
  const FileDescriptor* file;
  std::string package;
  int messageTypes;  // nested ones included
  int enumTypes;     // nested ones included
};

std::vector<SchemaFile> schemaFiles() {
  return {
      {proto::orbitd::Request::descriptor()->file(), "proto.orbitd", 43, 6},
      {proto::gnss::Fix::descriptor()->file(), "proto.gnss", 12, 12},
      {proto::gnss::Emergency::Init::descriptor()->file(), "proto.gnss.Emergency", 95, 40},
      {Vesk::LogEntry::PrivateData::SvInfo::descriptor()->file(), "Vesk.LogEntry.PrivateData", 46, 10},
  };
}

void forEachMessageType(const FileDescriptor* file, const std::function<void(const Descriptor*)>& f) {
  std::function<void(const Descriptor*)> walk = [&](const Descriptor* d) {
    f(d);
    for (int i = 0; i < d->nested_type_count(); ++i) walk(d->nested_type(i));
  };
  for (int i = 0; i < file->message_type_count(); ++i) walk(file->message_type(i));
}

int enumTypeCount(const FileDescriptor* file) {
  int count = file->enum_type_count();
  forEachMessageType(file, [&](const Descriptor* d) { count += d->enum_type_count(); });
  return count;
}

TEST(ProtobufSchema, FilesArePackagedProto2WithEveryType) {
  for (const SchemaFile& s : schemaFiles()) {
    SCOPED_TRACE(s.file->name());
    EXPECT_EQ(s.file->package(), s.package);
    EXPECT_EQ(s.file->syntax(), FileDescriptor::SYNTAX_PROTO2);
    int messages = 0;
    forEachMessageType(s.file, [&](const Descriptor* d) {
      ++messages;
      for (int i = 0; i < d->field_count(); ++i) {
        EXPECT_FALSE(d->field(i)->is_required()) << d->field(i)->full_name();
        EXPECT_FALSE(d->field(i)->is_packed()) << d->field(i)->full_name();
      }
    });
    EXPECT_EQ(messages, s.messageTypes);
    EXPECT_EQ(enumTypeCount(s.file), s.enumTypes);
  }
}

TEST(ProtobufSchema, EveryMessageTypeRoundTripsFullyFilled) {
  uint32_t seed = 20260101;
  for (const SchemaFile& s : schemaFiles()) {
    forEachMessageType(s.file, [&](const Descriptor* d) {
      SCOPED_TRACE(d->full_name());
      const Message* prototype = MessageFactory::generated_factory()->GetPrototype(d);
      ASSERT_NE(prototype, nullptr);
      std::unique_ptr<Message> original(prototype->New());
      orbitd::test::fillAllFields(original.get(), seed);
      EXPECT_TRUE(orbitd::test::absentFields(*original).empty());

      std::string bytes;
      ASSERT_TRUE(original->SerializeToString(&bytes));
      std::unique_ptr<Message> parsed(prototype->New());
      ASSERT_TRUE(parsed->ParseFromString(bytes));
      EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*original, *parsed));
      EXPECT_TRUE(orbitd::test::hasNoUnknownFields(*parsed));
    });
  }
}

TEST(ProtobufSchema, AbsentFieldsReadAsSchemaDefaults) {
  const proto::orbitd::SetPvtmReport pvtm;
  EXPECT_TRUE(pvtm.report_pvt());
  EXPECT_FALSE(pvtm.report_measurement());
  EXPECT_FALSE(pvtm.include_extended_measurement_info());
  EXPECT_FALSE(pvtm.report_sv_info());
  EXPECT_FALSE(pvtm.report_band_corrections());
  EXPECT_FALSE(pvtm.report_time_conversion());

  const proto::orbitd::SetAssistanceMotionActivityContext motion;
  EXPECT_EQ(motion.context(), proto::gnss::MAC_kUnknown);
  EXPECT_EQ(motion.moving_state(), proto::gnss::MS_PROTOBUF_DEFAULT);
  EXPECT_EQ(static_cast<int>(motion.moving_state()), 4);
  EXPECT_EQ(motion.motion_reliability(), proto::gnss::REL_PROTOBUF_DEFAULT);

  EXPECT_EQ(static_cast<int>(proto::orbitd::SetAssistanceMountState().mount_state()), 4);
  EXPECT_EQ(static_cast<int>(
                proto::orbitd::SetAssistanceSignalEnvironment().signal_environment_type()),
            15);
  EXPECT_EQ(proto::orbitd::Response().continuous_time_ns(), 0u);
  EXPECT_EQ(proto::orbitd::Indication().continuous_time_ns(), 0u);
  EXPECT_EQ(proto::orbitd::Request().type(), proto::orbitd::Request_Type_PROTOBUF_DEFAULT);
  EXPECT_EQ(proto::orbitd::Response().result_code(), proto::gnss::RESULT_PROTOBUF_DEFAULT);
  const proto::orbitd::Status status;
  EXPECT_EQ(status.orbitd_uptime(), 0u);
  EXPECT_FALSE(status.is_device_initialized());
  EXPECT_EQ(proto::gnss::SensorSample3Axis().x(), 0.0f);
  EXPECT_EQ(proto::gnss::RawPressureSample().continuous_time_ns(), 0u);
}

TEST(ProtobufSchema, EnumerationsWithGapsAndOddDefaults) {
  for (int v : {0, 1, 10, 25, 50, 75}) EXPECT_TRUE(proto::gnss::Reliability_IsValid(v)) << v;
  for (int v : {2, 9, 11, 60, 76}) EXPECT_FALSE(proto::gnss::Reliability_IsValid(v)) << v;
  EXPECT_FALSE(proto::gnss::DeviceMountState_IsValid(0));
  EXPECT_FALSE(proto::orbitd::Request_Type_IsValid(33));
  EXPECT_FALSE(proto::orbitd::Request_Type_IsValid(77));
  EXPECT_TRUE(proto::orbitd::Request_Type_IsValid(76));
  EXPECT_FALSE(proto::orbitd::Indication_Type_IsValid(7));
  EXPECT_FALSE(proto::orbitd::SuplInitDecodeResult_IsValid(3));
  EXPECT_TRUE(proto::gnss::Emergency::Status_IsValid(32));
  EXPECT_FALSE(proto::gnss::Emergency::Status_IsValid(33));
  EXPECT_TRUE(proto::gnss::Emergency::GnssId_IsValid(32));
  EXPECT_EQ(proto::gnss::MotionActivityContext_descriptor()->value(0)->number(), 8);
  EXPECT_EQ(proto::gnss::SignalEnvironmentType_descriptor()->value(0)->number(), 15);
  EXPECT_EQ(proto::orbitd::Request_Type_Name(proto::orbitd::Request_Type_SET_SUPL_WLAN_MEAS),
            "SET_SUPL_WLAN_MEAS");
  EXPECT_EQ(proto::orbitd::Indication_Type_Name(proto::orbitd::Indication_Type_START_COMPLETED),
            "START_COMPLETED");
}

TEST(ProtobufSchema, FieldNumbersAndNamesThatAreEasyToGetWrong) {
  const Descriptor* ephemeris = proto::gnss::Emergency::GpsEphemeris::descriptor();
  EXPECT_EQ(ephemeris->FindFieldByNumber(16)->name(), "toe");
  EXPECT_EQ(ephemeris->FindFieldByNumber(34)->name(), "reserved4");
  EXPECT_EQ(Vesk::LogEntry::PrivateData::PolynomialOrbit::descriptor()->FindFieldByNumber(1), nullptr);
  EXPECT_EQ(Vesk::LogEntry::PrivateData::SvInfo::descriptor()->FindFieldByNumber(17), nullptr);
  EXPECT_EQ(Vesk::LogEntry::PrivateData::Measurement::descriptor()->FindFieldByNumber(10)->name(),
            "cn0_dbHz");
  EXPECT_EQ(proto::gnss::Emergency::VelocityInfo::descriptor()->FindFieldByNumber(1)->name(),
            "_horizontal");
  EXPECT_EQ(proto::gnss::Emergency::ReferenceLocation::descriptor()->FindFieldByName("longitude")->type(),
            google::protobuf::FieldDescriptor::TYPE_INT32);
  EXPECT_EQ(proto::gnss::Emergency::ReferenceLocation::descriptor()->FindFieldByName("latitude")->type(),
            google::protobuf::FieldDescriptor::TYPE_UINT32);
  EXPECT_EQ(proto::gnss::SvId::descriptor()->FindFieldByName("glo_frequency_number")->type(),
            google::protobuf::FieldDescriptor::TYPE_SINT32);
  // Declared in this order, numbered the other way.
  const Descriptor* indication = proto::orbitd::Indication::descriptor();
  EXPECT_LT(indication->FindFieldByNumber(22)->index(), indication->FindFieldByNumber(20)->index());
}

std::string bytesOf(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(ProtobufSchema, HandBuiltBytesParseToTheNamedFields) {
  proto::orbitd::Request request;
  // transaction_id (2) = 7, type (3) = START, supl_init_vec (70) = 0x1FF, 2, serving_cell_lte (74) = true
  ASSERT_TRUE(request.ParseFromString(
      bytesOf({0x10, 0x07, 0x18, 0x01, 0xB0, 0x04, 0xFF, 0x03, 0xB0, 0x04, 0x02, 0xD0, 0x04, 0x01})));
  EXPECT_EQ(request.transaction_id(), 7u);
  EXPECT_EQ(request.type(), proto::orbitd::Request_Type_START);
  ASSERT_EQ(request.supl_init_vec_size(), 2);
  EXPECT_EQ(request.supl_init_vec(0), 0x1FFu);
  EXPECT_EQ(request.supl_init_vec(1) & 0xFF, 2u);
  EXPECT_TRUE(request.serving_cell_lte());

  proto::orbitd::Indication indication;
  // type (1) = START_COMPLETED (22), start_status (22) = kSuccess, stop_status (20) = kDropped
  ASSERT_TRUE(indication.ParseFromString(bytesOf({0x08, 0x16, 0xB0, 0x01, 0x01, 0xA0, 0x01, 0x03})));
  EXPECT_EQ(indication.type(), proto::orbitd::Indication_Type_START_COMPLETED);
  EXPECT_EQ(indication.start_status(), proto::gnss::kSuccess);
  EXPECT_EQ(indication.stop_status(), proto::gnss::kDropped);

  proto::gnss::Emergency::GpsEphemeris ephemeris;
  // toe (16) = 300, ephem_af2 (24) = -1 as a ten-byte varint
  ASSERT_TRUE(ephemeris.ParseFromString(bytesOf({0x80, 0x01, 0xAC, 0x02, 0xC0, 0x01, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})));
  EXPECT_EQ(ephemeris.toe(), 300u);
  EXPECT_EQ(ephemeris.ephem_af2(), -1);

  proto::gnss::Emergency::VelocityInfo velocity;
  // _horizontal (1) { bearing (1) = 90 }
  ASSERT_TRUE(velocity.ParseFromString(bytesOf({0x0A, 0x02, 0x08, 0x5A})));
  EXPECT_EQ(velocity._horizontal().bearing(), 90u);

  proto::gnss::Emergency::SLPAddress address;
  // _ipaddress (4) = 192, 168; f_qdn (3) = "ab"
  ASSERT_TRUE(address.ParseFromString(bytesOf({0x20, 0xC0, 0x01, 0x20, 0xA8, 0x01, 0x1A, 0x02, 'a', 'b'})));
  ASSERT_EQ(address._ipaddress_size(), 2);
  EXPECT_EQ(address._ipaddress(0), 192u);
  EXPECT_EQ(address._ipaddress(1), 168u);
  EXPECT_EQ(address.f_qdn(), "ab");

  proto::gnss::SvId svid;
  // glo_frequency_number (5) = -7, zig-zag encoded as 13
  ASSERT_TRUE(svid.ParseFromString(bytesOf({0x28, 0x0D})));
  EXPECT_EQ(svid.glo_frequency_number(), -7);
}

TEST(ProtobufSchema, UnlistedValuesOfClosedEnumerationsSurviveAsUnknownFields) {
  struct Case {
    const char* name;
    std::unique_ptr<Message> message;
    std::string bytes;
    int field;
  };
  std::vector<Case> cases;
  cases.push_back({"Request.type 33", std::make_unique<proto::orbitd::Request>(), bytesOf({0x18, 0x21}), 3});
  cases.push_back({"mount_state 0", std::make_unique<proto::orbitd::SetAssistanceMountState>(),
                   bytesOf({0x10, 0x00}), 2});
  cases.push_back({"reliability 60", std::make_unique<proto::gnss::Position>(), bytesOf({0x50, 0x3C}), 10});
  cases.push_back({"SUPL status 40", std::make_unique<proto::gnss::Emergency::SessionStatus>(),
                   bytesOf({0x18, 0x28}), 3});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.message->ParseFromString(c.bytes));
    const auto* field = c.message->GetDescriptor()->FindFieldByNumber(c.field);
    EXPECT_FALSE(c.message->GetReflection()->HasField(*c.message, field));
    const auto& unknown = c.message->GetReflection()->GetUnknownFields(*c.message);
    ASSERT_EQ(unknown.field_count(), 1);
    EXPECT_EQ(unknown.field(0).number(), c.field);
    EXPECT_EQ(c.message->SerializeAsString(), c.bytes);
  }
}

}  // namespace
