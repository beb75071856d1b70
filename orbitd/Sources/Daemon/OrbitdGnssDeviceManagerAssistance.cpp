// Assistance and configuration requests: presence checks, the conversion of
// each payload and the engine operation it goes to. Device queue.

#include "orbitd/Sources/Daemon/GnssConvert.h"
#include "orbitd/Sources/Daemon/OrbitdCompressionUtil.h"
#include "orbitd/Sources/Daemon/OrbitdGnssDeviceManager.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/Daemon/ProtobufUtil.h"

using proto::orbitd::Request;

namespace {

uint32_t reliabilityToEngine(int value) {
  switch (value) {
    case 10:
    case 25:
    case 50:
    case 75:
      return static_cast<uint32_t>(value);
    default:
      return 0;
  }
}

int32_t motionContextToEngine(proto::gnss::MotionActivityContext context) {
  switch (context) {
    case proto::gnss::MAC_kRunning: return 1;
    case proto::gnss::MAC_kMoving: return 2;
    case proto::gnss::MAC_kWalking: return 3;
    case proto::gnss::MAC_kDriving: return 4;
    case proto::gnss::MAC_kCycling: return 5;
    case proto::gnss::MAC_kSwimming: return 6;
    case proto::gnss::MAC_kWheelchair: return 7;
    case proto::gnss::MAC_kAirborne: return 8;
    default: return 0;
  }
}

int32_t mountStateToEngine(proto::gnss::DeviceMountState state) {
  switch (state) {
    case proto::gnss::DMS_kMounted: return 1;
    case proto::gnss::DMS_kNotMounted: return 2;
    default: return 0;
  }
}

template <typename Samples>
std::vector<gnss::SensorSample> toSensorSamples(const Samples& samples) {
  std::vector<gnss::SensorSample> out;
  out.reserve(samples.size());
  for (const auto& sample : samples) out.push_back({sample.continuous_time_ns(), sample.x(), sample.y(), sample.z()});
  return out;
}

}  // namespace

void OrbitdGnssDeviceManager::onLtlInfoWithoutSession() { fEngine->setSpinUpTime(orbitd::util::getContinuousTimeNs() * 1e-9); }

bool OrbitdGnssDeviceManager::handleAssistanceRequest(const Request& request, const Completion& respond) {
  gnss::Device& device = *fEngine->device();
  const bool inSession = fRegSession || fEmergSession || fEmergPositionActive;
  auto spinUp = [&] {
    if (!inSession) fEngine->setSpinUpTime(orbitd::util::getContinuousTimeNs() * 1e-9);
  };
  switch (request.type()) {
    case Request::DELETE_GNSS_DATA: {
      if (!request.delete_gnss_data().has_delete_flags()) break;
      uint64_t flags = request.delete_gnss_data().delete_flags();
      if (isQuilloFamily() && (flags & 1u)) flags = 0x400;
      device.deleteGnssData(flags, respond);
      return true;
    }
    case Request::INJECT_ASSISTANCE_POSITION: {
      const auto& assist = request.inject_assistance_position();
      const auto& position = assist.position();
      if (!assist.has_position() || !assist.has_altitude_valid() || !assist.has_continuous_time_ns() ||
          !position.has_latitude() || !position.has_longitude() || !position.has_alt_wgs84() ||
          !position.has_vertical_uncertainty() || !position.has_semi_major_horizontal_uncertainty() ||
          !position.has_semi_minor_horizontal_uncertainty() ||
          !position.has_semi_major_azimuth_horizontal_uncertainty() || !position.has_reliability())
        break;
      spinUp();
      device.injectAssistancePosition(assist.altitude_valid(), reliabilityToEngine(position.reliability()),
                                      assist.continuous_time_ns(),
                                      ProtobufUtil::fromProtobuf(assist.position_assist_type()),
                                      gnss::AssistancePositionAux{}, respond, position.latitude(),
                                      position.longitude(), position.alt_wgs84(), position.vertical_uncertainty(),
                                      position.semi_major_horizontal_uncertainty(),
                                      position.semi_minor_horizontal_uncertainty(),
                                      position.semi_major_azimuth_horizontal_uncertainty());
      return true;
    }
    case Request::INJECT_ASSISTANCE_TIME: {
      const auto& time = request.inject_assistance_time();
      if (!time.has_gps_nanoseconds() || !time.has_uncertainty_nanoseconds()) break;
      spinUp();
      const uint64_t now = orbitd::util::getContinuousTimeNs();
      device.injectAssistanceTime(time.gps_nanoseconds(), time.uncertainty_nanoseconds(),
                                  time.has_continuous_time_ns() ? time.continuous_time_ns() : now, respond);
      return true;
    }
    case Request::INJECT_ASSISTANCE_FILE: {
      const auto& file = request.inject_assistance_file();
      if (!file.has_predictions_file()) {
        orbitd::log::general().fault("#gdm,INJECT_ASSISTANCE_FILE missing arguments");
        break;
      }
      std::vector<uint8_t> content;
      if (!file.has_compression_type() || file.compression_type() == proto::orbitd::CompressionType_None) {
        content.assign(file.predictions_file().begin(), file.predictions_file().end());
      } else if (file.compression_type() == proto::orbitd::CompressionType_LZMA) {
        if (!CompressionUtil::decode(file.predictions_file(), content, CompressionUtil::Algorithm::kLzma)) {
          orbitd::log::general().fault("#gdm,#ee,Failed to decompress assistance file,lzma,%{public}zu",
                                       file.predictions_file().size());
          content.clear();
        }
      } else {
        orbitd::log::general().fault("#gdm,#ee,Assistance file has unknown compression,%{public}d",
                                     static_cast<int>(file.compression_type()));
      }
      if (content.empty()) {
        orbitd::log::general().error("#gdm,INJECT_ASSISTANCE_FILE data blob empty");
        break;
      }
      spinUp();
      const uint8_t kind = (!isQuilloFamily() && content.size() < 50000) ? 3 : 4;
      device.injectAssistanceFile(content, kind, [](gnss::DecodedExtendedEphemeris&&) {}, respond);
      return true;
    }
    case Request::INJECT_RTI_FILE: {
      if (!request.inject_rti_file().has_rti_file()) {
        orbitd::log::general().error("#gdm,INJECT_RTI_FILE missing arguments");
        break;
      }
      const std::string& bytes = request.inject_rti_file().rti_file();
      orbitd::log::general().debug("#gdm,Injecting RTI file,size,%zu", bytes.size());
      if (bytes.empty()) {
        orbitd::log::general().error("#gdm,INJECT_RTI_FILE data blob empty");
        break;
      }
      spinUp();
      device.injectRtiFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), [](gnss::DecodedRti&&) {}, respond);
      return true;
    }
    case Request::SET_ASSISTANCE_ACCEL:
      if (!request.has_set_assistance_accel()) break;
      device.setAssistanceAccel(toSensorSamples(request.set_assistance_accel().samples()), respond);
      return true;
    case Request::SET_ASSISTANCE_GYRO:
      if (!request.has_set_assistance_gyro()) break;
      device.setAssistanceGyro(toSensorSamples(request.set_assistance_gyro().samples()), respond);
      return true;
    case Request::SET_ASSISTANCE_DEM: {
      const auto& dem = request.set_assistance_dem();
      if (!dem.has_continuous_time_ns() || !dem.has_ellipsoidal_altitude_wgs84() || !dem.has_altitude_uncertainty())
        break;
      device.setAssistanceDem(dem.continuous_time_ns(), respond, dem.ellipsoidal_altitude_wgs84(),
                              dem.altitude_uncertainty());
      return true;
    }
    case Request::SET_ASSISTANCE_MAP_VECTOR: {
      const auto& map = request.set_assistance_map_vector();
      if (!map.has_continuous_time_ns() || !map.has_segment_start_latitude() || !map.has_segment_start_longitude() ||
          !map.has_altitude_valid() || !map.has_segment_length_m() || !map.has_segment_direction_deg() ||
          !map.has_segment_width_m() || !map.has_is_freeway() || !map.has_is_railway() ||
          !map.has_is_one_way_road() || !map.has_is_tunnel())
        break;
      if (map.altitude_valid() && !map.has_segment_start_alt_wgs84()) {
        orbitd::log::general().error("#gdm,Missing segment_start_alt_wgs84");
        break;
      }
      device.setAssistanceMapVector(map.continuous_time_ns(), map.altitude_valid(), map.is_freeway(),
                                    map.is_railway(), map.is_one_way_road(), map.is_tunnel(), map.is_bridge(),
                                    respond, map.segment_start_latitude(), map.segment_start_longitude(),
                                    map.segment_start_alt_wgs84(), map.segment_length_m(),
                                    map.segment_direction_deg(), map.segment_width_m());
      return true;
    }
    case Request::SET_ASSISTANCE_MOTION_ACTIVITY_CONTEXT: {
      const auto& motion = request.set_assistance_motion_activity_context();
      if (!motion.has_continuous_time_ns() || !motion.has_context() || !motion.has_moving_state() ||
          !motion.has_motion_reliability())
        break;
      spinUp();
      const int moving = motion.moving_state();
      device.setAssistanceMotionActivityContext(motion.continuous_time_ns(), motionContextToEngine(motion.context()),
                                                (moving >= 1 && moving <= 3) ? moving : 0,
                                                static_cast<int32_t>(reliabilityToEngine(motion.motion_reliability())),
                                                respond);
      return true;
    }
    case Request::SET_ASSISTANCE_MOUNT_STATE: {
      const auto& mount = request.set_assistance_mount_state();
      if (!mount.has_continuous_time_ns() || !mount.has_mount_state()) break;
      spinUp();
      device.setAssistanceMountState(mount.continuous_time_ns(), mountStateToEngine(mount.mount_state()), respond);
      return true;
    }
    case Request::SET_ASSISTANCE_SIGNAL_ENVIRONMENT:
      if (!request.set_assistance_signal_environment().has_signal_environment_type()) break;
      device.setAssistanceSignalEnvironment(
          gnss::Convert::fromProtobuf(request.set_assistance_signal_environment().signal_environment_type()), respond);
      return true;
    case Request::SET_ASSISTANCE_SPEED_CONSTRAINT: {
      const auto& speed = request.set_assistance_speed_constraint();
      if (!speed.has_continuous_time_ns() || !speed.has_duration() || !speed.has_speed_lower_bound() ||
          !speed.has_speed_upper_bound())
        break;
      device.setAssistanceSpeedConstraint(speed.continuous_time_ns(), respond, speed.duration(),
                                          speed.speed_lower_bound(), speed.speed_upper_bound());
      return true;
    }
    case Request::SET_ASSISTANCE_ALONG_TRACK_VELOCITY: {
      const auto& velocity = request.set_assistance_along_track_velocity();
      if (!velocity.has_continuous_time_ns() || !velocity.has_vel_along_track() ||
          !velocity.has_vel_along_track_uncertainty())
        break;
      device.setAssistanceAlongTrackVelocity(velocity.continuous_time_ns(), respond, velocity.vel_along_track(),
                                             velocity.vel_along_track_uncertainty());
      return true;
    }
    case Request::SET_THERMAL_RISK_STATE: {
      if (!request.has_set_thermal_risk_state()) break;
      const auto& thermal = request.set_thermal_risk_state();
      orbitd::log::general().notice("#gdm,thermalRisk,%{public}d", static_cast<int>(thermal.thermal_risk_scale()));
      device.setThermalRiskState(thermal.continuous_time_ns(), thermal.thermal_risk_scale(), respond);
      return true;
    }
    case Request::SET_CONFIG_SIMULATOR_MODE: {
      const auto& simulator = request.set_config_simulator_mode();
      if (!simulator.has_is_enabled() || !simulator.has_default_gps_week()) break;
      const bool forceLearning = OrbitdPreferences::instance()->forceEnableXocalLearning();
      if (simulator.is_enabled() && forceLearning)
        orbitd::log::warning().notice("#gdm,#xocal,force enable by preference");
      spinUp();
      device.setConfigSimulatorMode(simulator.is_enabled(), simulator.default_gps_week(),
                                    simulator.is_enabled() && !forceLearning, respond);
      return true;
    }
    case Request::SET_CONFIG_ENABLE_GNSS_CONSTELLATIONS: {
      const auto& constellations = request.set_config_enable_gnss_constellations();
      if (!constellations.has_enable_flags()) break;
      spinUp();
      const uint32_t preference = OrbitdPreferences::instance()->enableConstellationsBitfield();
      const uint32_t net = (constellations.enable_flags() | preference) & ~constellations.disable_flags();
      orbitd::log::general().notice(
          "#gdm,setConfigEnableGnssConstellations,default,0x%{public}x,forceEnable,0x%{public}x,forceDisable,0x%{"
          "public}x,net,0x%{public}x",
          preference, constellations.enable_flags(), constellations.disable_flags(), net);
      device.setConfigEnableGnssConstellations(net, respond);
      return true;
    }
    case Request::SET_CONFIG_DUTY_CYCLING:
      if (!request.set_config_duty_cycling().has_is_enabled()) break;
      device.setConfigDutyCycling(request.set_config_duty_cycling().is_enabled(), respond);
      return true;
    default:
      return false;
  }
  respond(gnss::kInvalidArgument);
  return true;
}
