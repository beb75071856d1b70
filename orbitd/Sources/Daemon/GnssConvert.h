#pragma once

#include <cstdint>

#include "orbitd/Sources/Daemon/GnssMeasurementData.h"
#include "orbitd/Sources/Daemon/ReceiverClockConversion.h"
#include "orbitd/Sources/HAL/GnssFix.h"
#include "orbitd/Sources/HAL/GnssResult.h"
#include "orbitd/Sources/Protobuf/Generated/GnssTypes.pb.h"
#include "orbitd/Sources/Protobuf/Generated/VeskGnssMeasApi.pb.h"

// Conversions between the engine's results, fixes and measurements and their
// wire messages. Pure functions without state; safe on any thread. The
// message forms write into the message they are given (creating sub-messages
// on first use), never clear it, and return false, doing nothing, for a null
// message. Every enumeration value they set is a listed value.
namespace gnss::Convert {

// Engine result to wire; a value outside the engine's list logs
// "unhandled gnss::Result enum %d" and gives kUnavailable.
proto::gnss::Result toProtobuf(gnss::Result result);

// Wire result to engine; RESULT_PROTOBUF_DEFAULT and unlisted values log
// "unhandled proto::gnss::Result enum %d" and give kUnavailable.
gnss::Result fromProtobuf(proto::gnss::Result result);

// Wire signal environment to the engine's numbering: 0 unavailable, 1 rural,
// 2 urban, 3 dense urban, 4 dense urban canyon, 5 marine, 6 foliage; anything
// else (the wire's "not set" included) gives 0, unlogged.
int32_t fromProtobuf(proto::gnss::SignalEnvironmentType type);

// Sets every field of time, position and velocity, the spoofing flags and
// the estimation technology; the continuous-clock time comes from rxTime.
bool toProtobuf(const gnss::Fix& fix, const ReceiverClockConversion::ConvertedRxTime& rxTime,
                proto::gnss::Fix* out);

// Fills the raw-measurement payload of a PVTM indication. Parts whose inputs
// carry the engine's invalid marks are left unset; every measurement is
// listed with its identity, times, density, multipath and usable flag.
bool toProtobuf(const gnss::MeasurementData& data,
                Vesk::LogEntry::PrivateData::MeasurementReportCallbackContents* out);

}  // namespace gnss::Convert
