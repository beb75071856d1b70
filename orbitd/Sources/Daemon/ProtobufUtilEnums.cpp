// ProtobufUtil's stand-alone enumeration conversions.

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/ProtobufUtil.h"

namespace ProtobufUtil {

int32_t fromProtobuf(proto::gnss::PositionAssistType type) {
  const int value = static_cast<int>(type);
  if (value >= 1 && value <= 3) return value - 1;
  orbitd::log::general().error("Invalid value %d for proto::gnss::PositionAssistType", value);
  return 0;
}

GnssHal::ExtensionsTarnik::CntinStatus fromProtobuf(proto::orbitd::CntinStatus status) {
  const int value = static_cast<int>(status);
  if (value >= 1 && value <= 6) return static_cast<GnssHal::ExtensionsTarnik::CntinStatus>(value - 1);
  orbitd::log::general().error("Invalid value %d for proto::gnss::CntInStatus", value);
  return GnssHal::ExtensionsTarnik::CntinStatus::kEnableFailed;
}

int32_t fromProtobuf(proto::gnss::Emergency::SessionProtocol protocol) {
  const int value = static_cast<int>(protocol);
  if (value >= 1 && value <= 5) return value - 2;
  orbitd::log::general().error("Invalid value %d for proto::gnss::Emergency::SessionProtocol", value);
  return -1;
}

int32_t fromProtobuf(proto::gnss::Emergency::PosProtocol protocol) {
  const int value = static_cast<int>(protocol);
  if (value >= 1 && value <= 5) return value - 2;
  orbitd::log::general().error("Invalid value %d for proto::gnss::Emergency::PosProtocol", value);
  return -1;
}

int32_t fromProtobuf(proto::gnss::Emergency::ClsNetworkType type) {
  const int value = static_cast<int>(type);
  switch (value) {
    case 1:
    case 2:
    case 3: return value;
    case 4: return 0;  // kClsInvalidNetwork is the engine's invalid network
    case 5: return 4;
    default: break;
  }
  orbitd::log::general().error("Invalid value %d for proto::gnss::Emergency::ClsNetworkType", value);
  return 0;
}

int32_t fromProtobuf(proto::gnss::Emergency::WlanMeasurementResult result) {
  const int value = static_cast<int>(result);
  if (value >= 1 && value <= 5) return value - 1;
  orbitd::log::general().error("Invalid value %d for proto::gnss::Emergency::WlanMeasurementResult",
                               value);
  return 0;
}

proto::gnss::Emergency::Status toProtobuf(gnss::Emergency::Supl::Status status) {
  const int32_t value = static_cast<int32_t>(status);
  if (value >= 0 && value <= 31) return static_cast<proto::gnss::Emergency::Status>(value + 1);
  if (value == 32 || value == 33) return proto::gnss::Emergency::Status_kNone;
  return proto::gnss::Emergency::Status_PROTOBUF_DEFAULT;
}

proto::gnss::Emergency::ErrorCodes toProtobuf(gnss::Emergency::Cplane::ErrorCodes code) {
  using gnss::Emergency::Cplane::ErrorCodes;
  switch (code) {
    case ErrorCodes::kSuccess: return proto::gnss::Emergency::ErrorCodes_kSuccess;
    case ErrorCodes::kErrorUndefined: return proto::gnss::Emergency::ErrorCodes_kErrorUndefined;
    case ErrorCodes::kErrorNotEnoughSats:
      return proto::gnss::Emergency::ErrorCodes_kErrorNotEnoughSats;
    case ErrorCodes::kErrorAssdataMissing:
      return proto::gnss::Emergency::ErrorCodes_kErrorAssdataMissing;
    case ErrorCodes::kErrorMethodNotSupported:
      return proto::gnss::Emergency::ErrorCodes_kErrorMethodNotSupported;
    case ErrorCodes::kErrorNotAccomplishedGpsTimingCell:
      return proto::gnss::Emergency::ErrorCodes_kErrorNotAccomplishedGpsTimingCell;
    case ErrorCodes::kErrorNotEnoughGanssSats:
      return proto::gnss::Emergency::ErrorCodes_kErrorNotEnoughGanssSats;
    case ErrorCodes::kErrorGanssAssdataMissing:
      return proto::gnss::Emergency::ErrorCodes_kErrorGanssAssdataMissing;
  }
  return proto::gnss::Emergency::ErrorCodes_PROTOBUF_DEFAULT;
}

}  // namespace ProtobufUtil
