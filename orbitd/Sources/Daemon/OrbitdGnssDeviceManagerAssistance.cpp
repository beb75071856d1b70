// Assistance and configuration requests: presence checks, the conversion of
// each payload and the engine operation it goes to. Device queue.

#include <algorithm>
#include <cmath>

#include "orbitd/Sources/Daemon/GnssConvert.h"
#include "orbitd/Sources/Daemon/OrbitdCompressionUtil.h"
#include "orbitd/Sources/Daemon/OrbitdFiles.h"
#include "orbitd/Sources/Daemon/OrbitdHash.h"
#include "orbitd/Sources/Daemon/OrbitdPerformanceSummary.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdGnssDeviceManager.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/Daemon/ProtobufUtil.h"
#include "platform/root/Root.h"

using proto::orbitd::Request;

namespace {

// The engine's position assistance types.
constexpr int32_t kNormalReference = 0;
// Compared only to choose the log level of a position injection; the type is passed to the engine
// either way.
constexpr int32_t kSuitableForTightCoupling = 1;

// The last decompressed assistance file (Tarnik-2 group).
constexpr const char* kExtendedEphemerisCopyPath = "/var/db/orbitd/lto2.dat";

// Matches exact values and does not round: 75 stays 75, while 60 becomes 0. Position and motion
// reliability both go through it.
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

// Spells out the engine's numbers instead of casting, so a context not listed here arrives as 0
// and not as a raw protobuf value.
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

// An unlisted state becomes 0 and is still sent; the request is not rejected for it.
int32_t mountStateToEngine(proto::gnss::DeviceMountState state) {
  switch (state) {
    case proto::gnss::DMS_kMounted: return 1;
    case proto::gnss::DMS_kNotMounted: return 2;
    default: return 0;
  }
}

// Works for both the accelerometer and gyroscope lists, keeping their order and count. Presence of
// the single fields is not tested, so an unset axis arrives as its protobuf default.
template <typename Samples>
std::vector<gnss::SensorSample> toSensorSamples(const Samples& samples) {
  std::vector<gnss::SensorSample> out;
  out.reserve(samples.size());
  for (const auto& sample : samples) out.push_back({sample.continuous_time_ns(), sample.x(), sample.y(), sample.z()});
  return out;
}

}  // namespace

// The spin-up time is in seconds on the continuous clock: 2,500,000,000 ns is stored as 2.5. It is
// the same value that spinUp sets in handleAssistanceRequest.
void OrbitdGnssDeviceManager::onLtlInfoWithoutSession() { fEngine->setSpinUpTime(orbitd::util::getContinuousTimeNs() * 1e-9); }

// Returns true both after a write and when the copy on disk already matches. On false the caller
// rejects the request and the file does not reach the engine.
bool OrbitdGnssDeviceManager::keepExtendedEphemerisCopy(const std::vector<uint8_t>& content) {
  const std::string path = platform::rootPath(kExtendedEphemerisCopyPath).string();
  // The copy kept is compared, not trusted: one larger than any copy worth
  // keeping is not read (a planted file must not cost that much memory), it
  // is written over.
  constexpr size_t kMaxExtendedEphemerisCopyBytes = 16'000'000;
  std::vector<uint8_t> existing;
  const bool readable = orbitd::util::readFileIntoVector(path.c_str(), existing, kMaxExtendedEphemerisCopyBytes);
  // The 0 for an unreadable copy only fills the log line. The decision below tests readable
  // itself, so an incoming hash that happens to be 0 is not taken for a match.
  const uint32_t existingSha = readable ? orbitd::util::truncatedSha256(existing.data(), existing.size()) : 0;
  const uint32_t incomingSha = orbitd::util::truncatedSha256(content.data(), content.size());
  const bool writeRequired = !readable || existingSha != incomingSha;
  orbitd::log::general().notice(
      "#gdm,INJECT_ASSISTANCE_FILE,writeRequired,%{public}d,existingSize,%{public}zu,existingSha,0x%{public}x,"
      "incomingSha,0x%{public}x",
      writeRequired ? 1 : 0, existing.size(), existingSha, incomingSha);
  // The write is tried only when needed, so injecting the same file again leaves the disk alone.
  if (writeRequired && !orbitd::util::writeVectorToClassDFileWithRename(content, path)) {
    orbitd::log::general().error("#gdm,INJECT_ASSISTANCE_FILE could not go to file");
    return false;
  }
  return true;
}

// Runs on the device queue, where the engine's callback posts it, because it writes
// fExtendedEphemerisStartTime and reads the assistance time.
void OrbitdGnssDeviceManager::handleDecodedExtendedEphemeris(const gnss::DecodedExtendedEphemeris& decoded) {
  bool accurate = false;
  const double now = currentGpsTime(accurate);
  // The start is converted to double before subtracting, so data that begins in the future gives a
  // negative age instead of wrapping round.
  const double age = now - static_cast<double>(decoded.dataStartGpsSeconds);
  const double ageDays = age / 86400.0;
  // Chooses the log level and nothing else. A start 604,800 s ago is exactly 7 days old and
  // already logs as an error, yet valid data of that age is still kept and reported below.
  const bool good = decoded.isDataIntegrityValid && ageDays < 7;
  orbitd::log::general().log(
      good ? platform::log::Level::Info : platform::log::Level::Error,
      "#gdm,#ee,decodedEphemeris,integrityValid,%{public}d,dataTimeGpsSec,%{public}llu,ageSecs,%{public}.1f,ageDays,%{"
      "public}.2f,isAgeAccurate,%{public}d",
      decoded.isDataIntegrityValid ? 1 : 0, static_cast<unsigned long long>(decoded.dataStartGpsSeconds), age,
      ageDays, accurate ? 1 : 0);
  // An invalid decode also wipes the start time left by an earlier valid file, since 0 means that
  // no data is injected.
  fExtendedEphemerisStartTime = decoded.isDataIntegrityValid ? decoded.dataStartGpsSeconds : 0;
  fPerformanceSummary->setExtendedEphemerisStatus(ageDays, decoded.isDataIntegrityValid);
  proto::orbitd::Indication indication;
  indication.set_type(proto::orbitd::Indication::DECODED_EXTENDED_EPHEMERIS);
  auto* out = indication.mutable_decoded_extended_ephemeris();
  // Both times are sent even when the integrity check failed, so the receiver of the indication
  // has to read the validity flag with them.
  out->set_m_time_of_gps_data_start_in_seconds_since_gps_epoch(decoded.dataStartGpsSeconds);
  out->set_m_is_data_integrity_valid(decoded.isDataIntegrityValid);
  out->set_m_time_of_gps_data_end_in_seconds_since_gps_epoch(decoded.dataEndGpsSeconds);
  sendIndication(std::move(indication));
}

// Follows the same path as the ephemeris handler, but age plays no part in the log level and no
// start time is kept in the manager.
void OrbitdGnssDeviceManager::handleDecodedRti(const gnss::DecodedRti& decoded) {
  bool accurate = false;
  const double now = currentGpsTime(accurate);
  const double age = now - static_cast<double>(decoded.fileGenerationGpsSeconds);
  const double ageDays = age / 86400.0;
  orbitd::log::general().log(
      decoded.isDataIntegrityValid ? platform::log::Level::Info : platform::log::Level::Error,
      "#gdm,decodedRti,integrityValid,%{public}d,fileTimeGpsSec,%{public}llu,ageSecs,%{public}.1f,ageDays,%{public}"
      ".2f,isAgeAccurate,%{public}d",
      decoded.isDataIntegrityValid ? 1 : 0, static_cast<unsigned long long>(decoded.fileGenerationGpsSeconds), age,
      ageDays, accurate ? 1 : 0);
  fPerformanceSummary->setIntegrityFileStatus(ageDays, decoded.isDataIntegrityValid);
  proto::orbitd::Indication indication;
  indication.set_type(proto::orbitd::Indication::DECODED_RTI);
  auto* out = indication.mutable_decoded_rti();
  out->set_m_time_of_file_generation_in_seconds_since_gps_epoch(decoded.fileGenerationGpsSeconds);
  out->set_m_is_data_integrity_valid(decoded.isDataIntegrityValid);
  sendIndication(std::move(indication));
}

// Inside the switch, break means a bad payload: it leads to the kInvalidArgument answer at the
// end. A return of true means that respond was called or handed to the engine. The default case
// returns false without answering, so the caller can still treat the request as another kind.
bool OrbitdGnssDeviceManager::handleAssistanceRequest(const Request& request, uint64_t timeNs,
                                                      const Completion& respond) {
  // Dereferenced without a test, so the caller must come here only when the engine has a device.
  gnss::Device& device = *fEngine->device();
  // Read once per request. The flags can change on engine threads, and spinUp goes by this reading
  // even if a session starts in between.
  const bool inSession = fRegSession || fEmergSession || fEmergPositionActive;
  // Called only after a case has checked its required fields, so a request that lacks one leaves
  // the spin-up time alone. During a session it does nothing.
  auto spinUp = [&] {
    if (!inSession) fEngine->setSpinUpTime(orbitd::util::getContinuousTimeNs() * 1e-9);
  };
  switch (request.type()) {
    case Request::DELETE_GNSS_DATA: {
      // A missing sub-message reads as an empty default instance in protobuf, so this one test
      // also covers a request with no payload at all.
      if (!request.delete_gnss_data().has_delete_flags()) break;
      uint64_t flags = request.delete_gnss_data().delete_flags();
      // Bit 0 replaces the whole mask on this family instead of adding to it: 0x5 becomes 0x400,
      // while 0x4 passes unchanged.
      if (isQuilloFamily() && (flags & 1u)) flags = 0x400;
      device.deleteGnssData(flags, respond);
      return true;
    }
    case Request::INJECT_ASSISTANCE_POSITION: {
      const auto& assist = request.inject_assistance_position();
      // Taking this reference before has_position is tested is fine, because protobuf returns a
      // default instance for an absent message.
      const auto& position = assist.position();
      // Tests presence and not value, so a latitude of 0 is accepted. The assist type is not in
      // the list; when unset, its default is converted below.
      if (!assist.has_position() || !assist.has_altitude_valid() || !assist.has_continuous_time_ns() ||
          !position.has_latitude() || !position.has_longitude() || !position.has_alt_wgs84() ||
          !position.has_vertical_uncertainty() || !position.has_semi_major_horizontal_uncertainty() ||
          !position.has_semi_minor_horizontal_uncertainty() ||
          !position.has_semi_major_azimuth_horizontal_uncertainty() || !position.has_reliability())
        break;
      const uint32_t reliability = reliabilityToEngine(position.reliability());
      const int32_t type = ProtobufUtil::fromProtobuf(assist.position_assist_type());
      double vertical = position.vertical_uncertainty();
      double semiMajor = position.semi_major_horizontal_uncertainty();
      double semiMinor = position.semi_minor_horizontal_uncertainty();
      if (isQuilloFamily() && type == kNormalReference) {
        // Joins the two axes as a root sum of squares: 300 m and 400 m give 500 m. The negated
        // comparison below also catches NaN, which would pass a plain test for zero or less.
        const double horizontal = std::sqrt(semiMajor * semiMajor + semiMinor * semiMinor);
        // A zero or non-finite uncertainty has no factor: it would reach the
        // engine as an infinite or NaN ellipse.
        if (!(horizontal > 0) || !std::isfinite(horizontal) || !std::isfinite(vertical)) {
          orbitd::log::general().error(
              "#gdm,injectAssistancePosition,invalid uncertainty,vertUncM,%{public}.1f,semiMajUncM,%{public}.1f,"
              "semiMinUncM,%{public}.1f",
              vertical, semiMajor, semiMinor);
          break;
        }
        // Raises the combined uncertainty to at least 10,000 m and never shrinks it. For 500 m the
        // factor is 20, so axes of 300 and 400 become 6,000 and 8,000; for 20,000 m the quotient
        // is 0.5 and the factor stays 1.
        const double factor = std::max(1.0, 10000.0 / horizontal);
        orbitd::log::general().notice("#gdm,injectAssistancePosition,inflating ref pos unc by factor,%{public}.2f",
                                      factor);
        // Both axes take the same factor, which keeps the shape of the ellipse, so the azimuth
        // sent with it still fits.
        semiMajor *= factor;
        semiMinor *= factor;
        // A floor and not a scale: 50 m becomes 200 m, while 350 m is left as it is.
        vertical = std::max(vertical, 200.0);
      }
      spinUp();
      const bool altitudeValid = assist.altitude_valid();
      device.injectAssistancePosition(altitudeValid, reliability, assist.continuous_time_ns(), type,
                                      gnss::AssistancePositionAux{}, respond, position.latitude(),
                                      position.longitude(), position.alt_wgs84(), vertical, semiMajor, semiMinor,
                                      position.semi_major_azimuth_horizontal_uncertainty());
      // Measured after the engine call, so the delay includes it. The signed cast turns a timeNs
      // later than now into a small negative delay instead of a huge one.
      const double delayMs =
          static_cast<double>(static_cast<int64_t>(orbitd::util::getContinuousTimeNs() - timeNs)) * 1e-6;
      orbitd::log::general().log(
          type == kSuitableForTightCoupling ? platform::log::Level::Debug : platform::log::Level::Info,
          "#gdm,injectAssistancePosition,type,%{public}d,altValid,%{public}d,vertUncM,%{public}.1f,semiMajUncM,%{"
          "public}.1f,semiMinUncM,%{public}.1f,reliability,%{public}d,delayClockMs,%{public}.2f,",
          type, altitudeValid ? 1 : 0, vertical, semiMajor, semiMinor, static_cast<int>(reliability), delayMs);
      return true;
    }
    case Request::INJECT_ASSISTANCE_TIME: {
      const auto& time = request.inject_assistance_time();
      // The continuous timestamp is optional and is dealt with below; the GPS time and its
      // uncertainty are not.
      if (!time.has_gps_nanoseconds() || !time.has_uncertainty_nanoseconds()) break;
      spinUp();
      // Read once and used for both the propagation and the new stamp, so the GPS time and
      // continuous time that go to the engine describe the same instant.
      const uint64_t now = orbitd::util::getContinuousTimeNs();
      uint64_t gpsNs = time.gps_nanoseconds();
      // A request without a stamp is treated as if its time had been taken just now.
      uint64_t contNs = time.has_continuous_time_ns() ? time.continuous_time_ns() : now;
      uint64_t propagation = 0;
      // On the Quillo family the client's pair goes to the engine as it came: no carrying forward,
      // no age test, and a propagation of 0 in the log.
      if (!isQuilloFamily()) {
        // The client's time is carried forward to now; a stamp 5 s old or
        // more (or from the future) is too stale to carry.
        propagation = time.has_continuous_time_ns() ? now - time.continuous_time_ns() : 0;
        // The difference is unsigned, so one comparison covers both cases. A stamp 1 ms ahead of
        // now wraps to almost 2^64 and fails, and the signed cast in the log shows it as -1.000
        // ms. An age of exactly 5 s fails too.
        if (propagation > 4'999'999'999ull) {
          orbitd::log::warning().notice(
              "#gdm,injectAssistanceTime,Warning,Failed prop sanity check,propagation_ms,%{public}.3f",
              static_cast<double>(static_cast<int64_t>(propagation)) * 1e-6);
          // Answered here because the engine is not called; the assistance time kept from an
          // earlier request stays in force.
          respond(gnss::kAborted);
          return true;
        }
        // The two values must move together: a GPS time stamped at 10.0 s and handled at 10.2 s
        // gains 0.2 s, and its stamp becomes 10.2 s.
        gpsNs += propagation;
        contNs = now;
      }
      device.injectAssistanceTime(gpsNs, time.uncertainty_nanoseconds(), contNs, respond);
      // Kept as the base for currentGpsTime without waiting for the engine's result. The two
      // values belong together, as later times are counted from this pair.
      fAssistanceTimeGpsNs = gpsNs;
      fAssistanceTimeContNs = contNs;
      fAssistanceTimeValid = true;
      orbitd::log::general().notice(
          "#gdm,injectAssistanceTime,gpsNs,%{public}llu,contNs,%{public}llu,nowNs,%{public}llu,propagationNs,%{"
          "public}llu,uncNs,%{public}llu",
          static_cast<unsigned long long>(gpsNs), static_cast<unsigned long long>(contNs),
          static_cast<unsigned long long>(now), static_cast<unsigned long long>(propagation),
          static_cast<unsigned long long>(time.uncertainty_nanoseconds()));
      return true;
    }
    case Request::INJECT_ASSISTANCE_FILE: {
      const auto& file = request.inject_assistance_file();
      if (!file.has_predictions_file()) {
        orbitd::log::general().fault("#gdm,INJECT_ASSISTANCE_FILE missing arguments");
        break;
      }
      std::vector<uint8_t> content;
      // A request that does not name a compression type is taken as uncompressed.
      if (!file.has_compression_type() || file.compression_type() == proto::orbitd::CompressionType_None) {
        content.assign(file.predictions_file().begin(), file.predictions_file().end());
        orbitd::log::general().notice("#gdm,#ee,Injecting uncompressed assistance file,size,%zu", content.size());
      } else if (file.compression_type() == proto::orbitd::CompressionType_LZMA) {
        const uint64_t startNs = orbitd::util::getContinuousTimeNs();
        if (CompressionUtil::decode(file.predictions_file(), content, CompressionUtil::Algorithm::kLzma)) {
          orbitd::log::general().notice(
              "#gdm,#ee,Injecting assistance file,lzma,%{public}zu,raw,%{public}zu,decodeTimeSec,%{public}.3f",
              file.predictions_file().size(), content.size(),
              static_cast<double>(orbitd::util::getContinuousTimeNs() - startNs) * 1e-9);
        } else {
          orbitd::log::general().fault("#gdm,#ee,Failed to decompress assistance file,lzma,%{public}zu",
                                       file.predictions_file().size());
          // Drops whatever the decoder may have written before it failed, so that the empty check
          // below rejects the file.
          content.clear();
        }
      } else {
        orbitd::log::general().fault("#gdm,#ee,Assistance file has unknown compression,%{public}d",
                                     static_cast<int>(file.compression_type()));
      }
      // One exit for three cases: an empty payload, a failed decode and an unknown compression
      // type, which leaves content untouched.
      if (content.empty()) {
        orbitd::log::general().error("#gdm,INJECT_ASSISTANCE_FILE data blob empty");
        break;
      }
      // The copy holds the decompressed bytes and is written before the injection. On this group a
      // failed write ends the request with kInvalidArgument; other hardware does not touch the
      // disk here.
      if (OrbitdPlatformInfo::isTarnik2Group(OrbitdPlatformInfo::instance()->hardware()) &&
          !keepExtendedEphemerisCopy(content))
        break;
      spinUp();
      // Goes by the size after decompression: outside the Quillo family 49,999 bytes give 3 and
      // 50,000 give 4. On the Quillo family it is 4 whatever the size.
      const uint8_t kind = (!isQuilloFamily() && content.size() < 50000) ? 3 : 4;
      device.injectAssistanceFile(
          content, kind,
          [this](gnss::DecodedExtendedEphemeris&& decoded) {
            orbitd::log::general().debug("#gdm,DecodedExtendedEphemeris callback,type,%{public}d",
                                         static_cast<int>(decoded.type));
            // Moves the work to the device queue, where the manager's state may be touched. The
            // result is captured by value because the callback's argument may be gone when the
            // block runs.
            fDeviceQueue->async([this, decoded] { handleDecodedExtendedEphemeris(decoded); });
          },
          respond);
      return true;
    }
    case Request::INJECT_RTI_FILE: {
      if (!request.inject_rti_file().has_rti_file()) {
        orbitd::log::general().error("#gdm,INJECT_RTI_FILE missing arguments");
        break;
      }
      // Refers to bytes owned by the request, so they are copied into a vector for the engine
      // below. Unlike the assistance file, this one is neither decompressed nor kept on disk.
      const std::string& bytes = request.inject_rti_file().rti_file();
      orbitd::log::general().debug("#gdm,Injecting RTI file,size,%zu", bytes.size());
      if (bytes.empty()) {
        orbitd::log::general().error("#gdm,INJECT_RTI_FILE data blob empty");
        break;
      }
      spinUp();
      device.injectRtiFile(
          std::vector<uint8_t>(bytes.begin(), bytes.end()),
          [this](gnss::DecodedRti&& decoded) {
            orbitd::log::general().debug("#gdm,DecodedRti callback");
            // Posted with a copy for the same reasons as the ephemeris result; the response to the
            // request travels separately through respond.
            fDeviceQueue->async([this, decoded] { handleDecodedRti(decoded); });
          },
          respond);
      return true;
    }
    case Request::SET_ASSISTANCE_ACCEL:
      // Only the message has to be present: an empty sample list goes to the engine as an empty
      // vector. Sensor samples do not set the spin-up time.
      if (!request.has_set_assistance_accel()) break;
      device.setAssistanceAccel(toSensorSamples(request.set_assistance_accel().samples()), respond);
      return true;
    case Request::SET_ASSISTANCE_GYRO:
      if (!request.has_set_assistance_gyro()) break;
      device.setAssistanceGyro(toSensorSamples(request.set_assistance_gyro().samples()), respond);
      return true;
    case Request::SET_ASSISTANCE_DEM: {
      const auto& dem = request.set_assistance_dem();
      // Presence is tested instead of a non-zero value, since an altitude of 0 is a real one.
      if (!dem.has_continuous_time_ns() || !dem.has_ellipsoidal_altitude_wgs84() || !dem.has_altitude_uncertainty())
        break;
      device.setAssistanceDem(dem.continuous_time_ns(), respond, dem.ellipsoidal_altitude_wgs84(),
                              dem.altitude_uncertainty());
      return true;
    }
    case Request::SET_ASSISTANCE_MAP_VECTOR: {
      const auto& map = request.set_assistance_map_vector();
      // The bridge flag is not among the required fields; when unset, its protobuf default is
      // passed on.
      if (!map.has_continuous_time_ns() || !map.has_segment_start_latitude() || !map.has_segment_start_longitude() ||
          !map.has_altitude_valid() || !map.has_segment_length_m() || !map.has_segment_direction_deg() ||
          !map.has_segment_width_m() || !map.has_is_freeway() || !map.has_is_railway() ||
          !map.has_is_one_way_road() || !map.has_is_tunnel())
        break;
      // The start altitude is needed only when it is declared valid. Otherwise its default goes
      // along with altitudeValid false.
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
      // A moving state outside 1 to 3 is sent as 0, so 4 does not reach the engine, and the
      // reliability goes through the same exact-match table as for positions.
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
      // Needs no timestamp, unlike the mount state and motion requests above.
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
      // Checks only that the message is there, so an unset time or scale is passed on as its
      // default.
      if (!request.has_set_thermal_risk_state()) break;
      const auto& thermal = request.set_thermal_risk_state();
      orbitd::log::general().notice("#gdm,thermalRisk,%{public}d", static_cast<int>(thermal.thermal_risk_scale()));
      device.setThermalRiskState(thermal.continuous_time_ns(), thermal.thermal_risk_scale(), respond);
      return true;
    }
    case Request::SET_CONFIG_SIMULATOR_MODE: {
      const auto& simulator = request.set_config_simulator_mode();
      // The default week is required even when the request turns the simulator mode off.
      if (!simulator.has_is_enabled() || !simulator.has_default_gps_week()) break;
      const bool forceLearning = OrbitdPreferences::instance()->forceEnableXocalLearning();
      if (simulator.is_enabled() && forceLearning)
        orbitd::log::warning().notice("#gdm,#xocal,force enable by preference");
      spinUp();
      // The last flag is true only when the mode is enabled and the preference does not force
      // learning. With the preference set it is false, while the mode itself is still switched on.
      device.setConfigSimulatorMode(simulator.is_enabled(), simulator.default_gps_week(),
                                    simulator.is_enabled() && !forceLearning, respond);
      return true;
    }
    case Request::SET_CONFIG_ENABLE_GNSS_CONSTELLATIONS: {
      const auto& constellations = request.set_config_enable_gnss_constellations();
      if (!constellations.has_enable_flags()) break;
      spinUp();
      const uint32_t preference = OrbitdPreferences::instance()->enableConstellationsBitfield();
      // The preference adds to the request's flags and the disable flags win over both: enable
      // 0x3, preference 0x8 and disable 0x1 give 0xB, then 0xA. Unset disable flags clear nothing.
      // In the log line, default is the preference and forceEnable the request's own flags.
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
      // Leaves respond uncalled, so the request can still be answered elsewhere without a second
      // response.
      return false;
  }
  // Reached by break alone, when a payload was incomplete or unusable. The engine was not called
  // for it, so this is its one answer.
  respond(gnss::kInvalidArgument);
  return true;
}
