// Emergency requests of the control plane and the SUPL user plane: payload
// checks, conversions and the engine operations. Device queue; completions
// on the engine's threads.

#include <cmath>

#include "orbitd/Sources/Daemon/OrbitdConnectionManager.h"
#include "orbitd/Sources/Daemon/OrbitdGnssDeviceManager.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/Daemon/ProtobufUtil.h"
#include "orbitd/Sources/Daemon/VendorLogger.h"

using proto::orbitd::Indication;
using proto::orbitd::Request;

namespace {

template <typename Repeated>
std::vector<uint8_t> lowBytes(const Repeated& values) {
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size());
  for (uint32_t value : values) bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  return bytes;
}

// One network-assistance request: payload present, log, convert, call.
template <typename Record, typename Payload, typename Call>
bool networkAssistance(bool present, const Payload& payload, const char* logLine, const char* missingLine,
                       const gnss::Device::Completion& respond, Call&& call) {
  if (!present) {
    orbitd::log::general().error("%{public}s", missingLine);
    respond(gnss::kInvalidArgument);
    return true;
  }
  orbitd::log::general().notice("%{public}s", logLine);
  Record record;
  ProtobufUtil::fromProtobuf(payload, record);
  call(record);
  return true;
}

// The response time of a control-plane position request, shortened by the
// time the request spent on its way (its envelope time `timeNs`). Signed:
// a request stamped in the future, or a response time shorter than the
// age, must not wrap around to a response time of hours.
uint16_t adjustedResponseTime(uint16_t responseTime, uint64_t timeNs) {
  const int64_t ageNs = static_cast<int64_t>(orbitd::util::getContinuousTimeNs() - timeNs);
  const double age = static_cast<double>(ageNs) * 1e-9;
  int32_t resolved = responseTime;
  if (age > 0 && age <= 10) {
    resolved = static_cast<int32_t>(responseTime) - static_cast<int32_t>(std::lround(age));
    if (resolved < 1) {
      orbitd::log::general().error("#cp,startEmergencyPosition timeout adjustment,out of range,%{public}d", resolved);
      resolved = 1;
    }
  }
  orbitd::log::general().notice("#cp,startEmergencyPosition timeout adjustment,age,%{public}.4f,prev,%{public}hu,"
                                "resolved,%{public}d",
                                age, responseTime, resolved);
  return static_cast<uint16_t>(resolved);
}

}  // namespace

bool OrbitdGnssDeviceManager::handleEmergencyRequest(const Request& request, uint64_t timeNs,
                                                     const Completion& respond) {
  gnss::Device& device = *fEngine->device();
  using namespace gnss::Emergency;
  switch (request.type()) {
    case Request::SET_EMERGENCY_CONFIG: {
      if (!request.has_emerg_config()) {
        orbitd::log::general().error("#gdm,#nilr,EmergConfig payload is missing");
        respond(gnss::kInvalidArgument);
        return true;
      }
      Config config;
      ProtobufUtil::fromProtobuf(request.emerg_config(), config);
      orbitd::log::general().notice(
          "#gdm,#nilr,emergConfig,heloEnabled,%d,imsi,%{private}s,supl_enable_msa,%d,suplPort,%d,suplServer,%{"
          "private}s,cplane_early_return,%d",
          config.helo_enabled ? 1 : 0, config.imsi.c_str(), config.supl_config.enable_msa ? 1 : 0,
          static_cast<int>(config.supl_config.supl_port), config.supl_config.supl_server.c_str(),
          config.cplane_config.early_return_enabled ? 1 : 0);
      if (isQuilloFamily()) {
        respond(gnss::kUnavailable);
        return true;
      }
      device.setEmergencyConfig(config, respond);
      return true;
    }
    case Request::START_EMERGENCY_POSITION: {
      if (!fRegSession && !fEmergSession && !fEmergPositionActive) takeOsTransaction();
      fEmergPositionActive = true;
      if (!request.has_position_request()) {
        orbitd::log::general().error("#gdm,#nilr,#cp,PositionRequest payload is missing");
        respond(gnss::kInvalidArgument);
        return true;
      }
      Cplane::PositionRequest positionRequest;
      ProtobufUtil::fromProtobuf(request.position_request(), positionRequest);
      positionRequest.response_time = adjustedResponseTime(positionRequest.response_time, timeNs);
      Completion completion = [respond](gnss::Result result) {
        if (result != gnss::kSuccess)
          orbitd::log::general().error("#gdm,#nilr,#cp,Error: startEmergencyPositionRequest failed");
        respond(result);
      };
      if (isQuilloFamily()) {
        Cplane::Context context;
        if (request.has_cplane_context()) ProtobufUtil::fromProtobuf(request.cplane_context(), context);
        orbitd::log::general().notice(
            "#gdm,#nilr,#cp,cplaneContext,heloEnabled,%{public}d,cplane_early_return,%{public}d,include1xMsb,%{public}"
            "d,useCdmaTimeForMeas,%{public}d,optimizeGnssMeasWith1xMsb,%{public}d,optimizeAfltMeasWith1xMsb,%{public}d",
            context.config.helo_enabled ? 1 : 0, context.config.early_return_enabled ? 1 : 0,
            context.cdma_context.include1x_msb ? 1 : 0, context.cdma_context.use_cdma_time_for_meas ? 1 : 0,
            context.cdma_context.optimize_gnss_meas_with1x_msb ? 1 : 0,
            context.cdma_context.optimize_aflt_meas_with1x_msb ? 1 : 0);
        device.startEmergencyPosition(positionRequest, context, completion);
      } else {
        device.startEmergencyPositionWithoutContext(positionRequest, completion);
      }
      return true;
    }
    case Request::STOP_EMERGENCY_POSITION: {
      fEmergPositionActive = false;
      if (!request.has_session_id()) {
        orbitd::log::general().error("#gdm,#nilr,#cp,session_id is missing");
        respond(gnss::kInvalidArgument);
        return true;
      }
      device.stopEmergencyPosition(request.session_id(), [this, respond](gnss::Result result) {
        if (result != gnss::kSuccess) orbitd::log::general().error("#gdm,#nilr,#cp,stopEmergencyPositionRequest failed");
        respond(result);
        fVendorLogger->notifyStop();
        fVendorLogger->notifyStart();
        // The transaction belongs to the device queue.
        fDeviceQueue->async([this] {
          if (!fRegSession && !fEmergSession && !fEmergPositionActive) releaseOsTransaction();
        });
      });
      return true;
    }
    case Request::SET_NW_ASSISTANCE_GPS_REF_TIME:
      return networkAssistance<Cplane::GpsReferenceTime>(
          request.has_gps_reference_time(), request.gps_reference_time(), "#gdm,#nilr,#cp,GpsReferenceTime",
          "#gdm,#nilr,#cp,GpsReferenceTime payload is missing", respond,
          [&](const Cplane::GpsReferenceTime& record) { device.setNwAssistanceGpsRefTime(record, respond); });
    case Request::SET_NW_ASSISTANCE_REF_POSITION:
      return networkAssistance<Cplane::ReferenceLocation>(
          request.has_reference_location(), request.reference_location(), "#gdm,#nilr,#cp,GpsReferenceLocation",
          "#gdm,#nilr,#cp,ReferenceLocation payload is missing", respond,
          [&](const Cplane::ReferenceLocation& record) { device.setNwAssistanceRefPosition(record, respond); });
    case Request::SET_NW_ASSISTANCE_GPS_EPHEMERIS:
      return networkAssistance<Cplane::GpsNavigationModel>(
          request.has_gps_navigation_model(), request.gps_navigation_model(), "#gdm,#nilr,#cp,GpsNavigationModel",
          "#gdm,#nilr,#cp,GpsNavigationModel payload is missing", respond,
          [&](const Cplane::GpsNavigationModel& record) { device.setNwAssistanceGpsEphemeris(record, respond); });
    case Request::SET_NW_ASSISTANCE_GPS_ACQUISITION:
      return networkAssistance<Cplane::GpsAcqAssistance>(
          request.has_gps_acq_assistance(), request.gps_acq_assistance(), "#gdm,#nilr,#cp,GpsAcqAssistance",
          "#gdm,#nilr,#cp,GpsAcqAssistance payload is missing", respond,
          [&](const Cplane::GpsAcqAssistance& record) { device.setNwAssistanceGpsAcquisition(record, respond); });
    case Request::INJECT_FT_ASSISTANCE: {
      if (!request.has_cell_ft_assistance()) {
        orbitd::log::general().error("#gdm,#nilr,#cp,CellFTAssistance payload is missing");
        respond(gnss::kInvalidArgument);
        return true;
      }
      Cplane::CellFTAssistance assistance;
      ProtobufUtil::fromProtobuf(request.cell_ft_assistance(), assistance);
      const auto& cdma = assistance.cell_time.cdma_time;
      orbitd::log::general().notice(
          "#gdm,#nilr,#cp,CellFTAssistance,networkType,%d,cdmaTime.cdmaTow.intPart,%d,cdmaTime.cdmaTow.fracPart,%d,"
          "cdmaTime.weekNum,%d,cdmaTime.absoluteRmsAcc,%d",
          assistance.network_type, static_cast<int>(cdma.cdma_tow.int_part), static_cast<int>(cdma.cdma_tow.frac_part),
          static_cast<int>(cdma.week_num), static_cast<int>(cdma.absolute_rms_acc));
      device.injectFtAssistance(assistance, respond);
      return true;
    }
    case Request::DECODE_SUPL_INIT: {
      if (!request.has_sim_instance() || request.supl_init_vec_size() == 0 || !request.has_supl_init_index()) {
        orbitd::log::general().fault("#gdm,#nilr,#supl,DECODE_SUPL_INIT malformed payload");
        respond(gnss::kInvalidArgument);
        return true;
      }
      respond(gnss::kSuccess);
      Indication indication;
      indication.set_type(Indication::EMERG_DECODED_SUPL_INIT);
      indication.set_sim_instance(request.sim_instance());
      Supl::Init init;
      if (device.decodeSuplInit(lowBytes(request.supl_init_vec()), init) != 0) {
        orbitd::log::general().notice("#gdm,#nilr,#supl,Supl Init Decode Success");
        ProtobufUtil::toProtobuf(init, indication.mutable_decoded_supl_init());
        indication.set_supl_init_index(request.supl_init_index());
        indication.set_supl_init_decode_result(proto::orbitd::SuplInit_DecodeSuccess);
      } else {
        orbitd::log::general().error("#gdm,#nilr,#supl,Supl Init Decode failure");
        indication.set_supl_init_decode_result(proto::orbitd::SuplInit_DecodeFailure);
      }
      sendIndication(std::move(indication));
      return true;
    }
    case Request::SET_SUPL_INIT: {
      Supl::Context context;
      if (request.has_supl_context()) {
        ProtobufUtil::fromProtobuf(request.supl_context(), context);
        if (request.supl_context().has_nsuuid()) fEngine->setSuplAccountId(request.supl_context().nsuuid());
      }
      orbitd::log::general().notice(
          "#gdm,#nilr,emergContext,heloEnabled,%d,imsi,%{private}s,supl_enable_msa,%d,suplPort,%d,suplServer,%{"
          "private}s,cplane_early_return,%d,nsuuid,%s",
          context.config.helo_enabled ? 1 : 0, context.imsi.c_str(), context.enable_msa ? 1 : 0,
          static_cast<int>(context.supl_port), context.supl_server.c_str(),
          context.config.early_return_enabled ? 1 : 0, fEngine->suplAccountId().c_str());
      orbitd::log::general().notice("#gdm,#nilr,#supl,SET_SUPL_INIT");
      if (request.supl_init_vec_size() == 0 || request.supl_cert_size() == 0 || !request.has_serving_cell_lte()) {
        orbitd::log::general().error("#gdm,#nilr,#supl,SET_SUPL_INIT received without Payload");
        respond(gnss::kInvalidArgument);
        return true;
      }
      const std::vector<uint8_t> bytes = lowBytes(request.supl_init_vec());
      logSuplPdu(bytes.data(), bytes.size(), true);
      if (isQuilloFamily() && context.imsi.empty()) {
        orbitd::log::general().error("#gdm,#nilr,#supl,SET_SUPL_INIT received without valid IMSI");
        respond(gnss::kInvalidArgument);
        return true;
      }
      // The trust anchor and serving cell are in place before the engine
      // gets the request: it may open the SUPL connection at once, on its
      // own thread, and ask for them.
      fEngine->setSuplContext(request.serving_cell_lte(), lowBytes(request.supl_cert()));
      if (isQuilloFamily())
        device.setSuplInit(bytes, context, respond);
      else
        device.setSuplInitWithoutContext(bytes, respond);
      return true;
    }
    case Request::SET_SUPL_LOCATIONID: {
      if (!request.has_location_id()) {
        orbitd::log::general().error("#gdm,#nilr,#supl,SET_SUPL_LOCATIONID received without Payload");
        respond(gnss::kInvalidArgument);
        return true;
      }
      Supl::LocationId locationId;
      ProtobufUtil::fromProtobuf(request.location_id(), locationId);
      device.setSuplLocationId(locationId, respond);
      return true;
    }
    case Request::ABORT_SUPL_SESSION:
      orbitd::log::general().notice("#gdm,#nilr,#supl,ABORT_SUPL_SESSION");
      device.abortSuplSession(respond);
      fVendorLogger->notifyStop();
      fVendorLogger->notifyStart();
      return true;
    case Request::SET_SUPL_WLAN_MEAS: {
      if (!request.has_wlan_measurement_list()) {
        orbitd::log::general().error("#gdm,#nilr,#supl,SET_SUPL_WLAN_MEAS received without Payload");
        respond(gnss::kInvalidArgument);
        return true;
      }
      Supl::WlanMeasurementList list;
      ProtobufUtil::fromProtobuf(request.wlan_measurement_list(), list);
      device.setSuplWlanMeasurements(list, respond);
      return true;
    }
    default:
      return false;
  }
}
