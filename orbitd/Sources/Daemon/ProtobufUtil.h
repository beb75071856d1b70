#pragma once

#include <cstdint>

#include "orbitd/Sources/HAL/GnssEmergencyConfig.h"
#include "orbitd/Sources/HAL/GnssEmergencyCplaneAssistance.h"
#include "orbitd/Sources/HAL/GnssEmergencyCplaneReports.h"
#include "orbitd/Sources/HAL/GnssEmergencySummaryReport.h"
#include "orbitd/Sources/HAL/GnssEmergencySupl.h"
#include "orbitd/Sources/HAL/GnssHalExtensionsQuillo.h"
#include "orbitd/Sources/HAL/GnssHalExtensionsTarnik.h"
#include "orbitd/Sources/HAL/GnssTimeTransferData.h"
#include "orbitd/Sources/Protobuf/Generated/GnssEmergencyTypes.pb.h"
#include "orbitd/Sources/Protobuf/Generated/GnssTypes.pb.h"
#include "orbitd/Sources/Protobuf/Generated/OrbitdProtocol.pb.h"

// Conversions between engine records and wire messages of the assistance,
// time-transfer, emergency and receiver-extension paths. Pure functions
// without state; safe on any thread.
//
// toProtobuf (engine to wire) sets every field of the message it is given,
// creating sub-messages on first use, sends fixed arrays whole (counts travel
// as they are), never clears the message first and returns false, doing
// nothing, for a null message. Engine values outside a mapping become the
// wire's "not set" value, so every enumeration it sets is a listed value.
//
// fromProtobuf (wire to engine) writes a record member only when its field is
// present and leaves the others as the caller initialised them. Repeated
// fields fill fixed arrays up to their capacity; counts beside those arrays
// are clamped to the capacity. A wire value outside an enumeration's mapping
// is logged at error level, "Invalid value %d for <enumeration>", and
// replaced by the mapping's fallback.
namespace ProtobufUtil {

// --- Enumerations (wire to engine unless noted) ---

// Engine position assistance type 0 to 2 (normal reference, suitable for
// tight coupling, tunnel exit); fallback 0.
int32_t fromProtobuf(proto::gnss::PositionAssistType type);
// Fallback kEnableFailed.
GnssHal::ExtensionsTarnik::CntinStatus fromProtobuf(proto::orbitd::CntinStatus status);
// Engine session protocol -1 to 3 (unknown, control plane, user plane, user, modem); fallback -1.
int32_t fromProtobuf(proto::gnss::Emergency::SessionProtocol protocol);
// Engine positioning protocol -1 to 3 (unknown, RRLP, RRC, LPP, CDMA); fallback -1.
int32_t fromProtobuf(proto::gnss::Emergency::PosProtocol protocol);
// Engine network type 0 to 4 (invalid, GERAN, UTRAN, E-UTRAN, CDMA); fallback 0.
int32_t fromProtobuf(proto::gnss::Emergency::ClsNetworkType type);
// Engine WLAN result 0 to 4 (unknown, success, request invalid, timeout, failed); fallback 0.
int32_t fromProtobuf(proto::gnss::Emergency::WlanMeasurementResult result);
// Engine to wire; 32 and 33 give Status_kNone, any other unlisted value the default.
proto::gnss::Emergency::Status toProtobuf(gnss::Emergency::Supl::Status status);
// Engine to wire; unlisted codes give ErrorCodes_PROTOBUF_DEFAULT.
proto::gnss::Emergency::ErrorCodes toProtobuf(gnss::Emergency::Cplane::ErrorCodes code);

// --- Time transfer ---

// Sets is_gps_week_valid, the first five fields of time, quality and
// constellations_used.
bool toProtobuf(const gnss::TimeTransferData& data, proto::gnss::TimeTransferData* out);
// Also the pulse's absolute-clock ticks before and after it and the
// absolute-clock time of their midpoint; current_cont_minus_abs_ns is the caller's.
bool toProtobuf(const gnss::TimeTransferData& data, uint64_t beforeAbsTicks,
                uint64_t afterAbsTicks, uint64_t centerAbsTimeNs,
                proto::gnss::TimeTransferDataExtend* out);

// --- Emergency reports (engine to wire) ---

bool toProtobuf(const gnss::Emergency::SummaryReport& report,
                proto::gnss::Emergency::SummaryReport* out);
bool toProtobuf(const gnss::Emergency::Supl::Init& init, proto::gnss::Emergency::Init* out);
bool toProtobuf(const gnss::Emergency::Supl::SessionStatus& status,
                proto::gnss::Emergency::SessionStatus* out);
bool toProtobuf(const gnss::Emergency::Cplane::SessionInfo& info,
                proto::gnss::Emergency::SessionInfo* out);
bool toProtobuf(const gnss::Emergency::Cplane::PositionReport& report,
                proto::gnss::Emergency::PositionReport* out);
bool toProtobuf(const gnss::Emergency::Cplane::GpsMeasurements& measurements,
                proto::gnss::Emergency::GpsMeasurements* out);
bool toProtobuf(const gnss::Emergency::Cplane::GanssMeasurements& measurements,
                proto::gnss::Emergency::GanssMeasurements* out);
bool toProtobuf(const gnss::Emergency::Cplane::MeasurementReport& report,
                proto::gnss::Emergency::MeasurementReport* out);
bool toProtobuf(const gnss::Emergency::Cplane::GpsAssistanceRequest& request,
                proto::gnss::Emergency::GpsAssistanceRequest* out);
bool toProtobuf(const gnss::Emergency::Cplane::GanssAssistanceRequest& request,
                proto::gnss::Emergency::GanssAssistanceRequest* out);
bool toProtobuf(const gnss::Emergency::Cplane::AssistanceNeededReport& report,
                proto::gnss::Emergency::AssistanceNeededReport* out);
bool toProtobuf(const gnss::Emergency::Cplane::Is801LocationInd& location,
                proto::gnss::Emergency::Is801LocationInd* out);
bool toProtobuf(const gnss::Emergency::Cplane::MeasurementReportWithEstimate& report,
                proto::gnss::Emergency::MeasurementReportWithEstimate* out);

// --- Emergency requests (wire to engine) ---

void fromProtobuf(const proto::gnss::Emergency::EmergConfig& in, gnss::Emergency::Config& out);
// nsuuid is not part of the record.
void fromProtobuf(const proto::gnss::Emergency::SuplContext& in,
                  gnss::Emergency::Supl::Context& out);
// Each cell vector is resized to the message's count; new cells start as
// "not available" (the record's initial values).
void fromProtobuf(const proto::gnss::Emergency::LocationId& in,
                  gnss::Emergency::Supl::LocationId& out);
// At most 6 BSSID bytes are copied; a shorter BSSID leaves the rest as it was.
void fromProtobuf(const proto::gnss::Emergency::WlanMeasurementList& in,
                  gnss::Emergency::Supl::WlanMeasurementList& out);
void fromProtobuf(const proto::gnss::Emergency::PositionRequest& in,
                  gnss::Emergency::Cplane::PositionRequest& out);
void fromProtobuf(const proto::gnss::Emergency::CplaneContext& in,
                  gnss::Emergency::Cplane::Context& out);
void fromProtobuf(const proto::gnss::Emergency::GpsReferenceTime& in,
                  gnss::Emergency::Cplane::GpsReferenceTime& out);
void fromProtobuf(const proto::gnss::Emergency::ReferenceLocation& in,
                  gnss::Emergency::Cplane::ReferenceLocation& out);
void fromProtobuf(const proto::gnss::Emergency::GpsNavigationModel& in,
                  gnss::Emergency::Cplane::GpsNavigationModel& out);
void fromProtobuf(const proto::gnss::Emergency::GpsAcqAssistance& in,
                  gnss::Emergency::Cplane::GpsAcqAssistance& out);
void fromProtobuf(const proto::gnss::Emergency::CellFTAssistance& in,
                  gnss::Emergency::Cplane::CellFTAssistance& out);

// --- Receiver extensions ---

// One recovery_point_vector entry per point, then all of recovery_status.
bool toProtobuf(const GnssHal::ExtensionsTarnik::RecoveryStatistics& statistics,
                proto::orbitd::RecoveryStatistics* out);
// Wider wire values are cut to the member's width; repeated values beyond an
// array's capacity are dropped.
void fromProtobuf(const proto::orbitd::LtlInfo& in, GnssHal::ExtensionsQuillo::LtlInfo& out);

}  // namespace ProtobufUtil
