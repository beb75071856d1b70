#include "orbitd/Sources/Daemon/OrbitdEngineBuilder.h"

#include <chrono>
#include <thread>
#include <utility>

#include "orbitd/Sources/Daemon/OrbitdConnectionManager.h"
#include "orbitd/Sources/Daemon/OrbitdEngineLibrary.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdResultWaiter.h"
#include "orbitd/Sources/Daemon/OrbitdStringify.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/Daemon/ProtobufUtil.h"
#include "orbitd/Sources/Daemon/VendorLogger.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalExtensionsQuilloImpl.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalExtensionsTarnikImpl.h"

using proto::orbitd::Indication;

namespace {

// Wire value of an FT-assistance network type: 0..4 to 4, 1, 2, 3, 5.
proto::gnss::Emergency::ClsNetworkType wireNetworkType(int32_t type) {
  switch (type) {
    case 0: return proto::gnss::Emergency::ClsNetworkType_kClsInvalidNetwork;
    case 1: return proto::gnss::Emergency::ClsNetworkType_kClsGeranNetwork;
    case 2: return proto::gnss::Emergency::ClsNetworkType_kClsUtranNetwork;
    case 3: return proto::gnss::Emergency::ClsNetworkType_kClsEutranNetwork;
    case 4: return proto::gnss::Emergency::ClsNetworkType_kClsCdmaNetwork;
    default: return proto::gnss::Emergency::ClsNetworkType_PROTOBUF_DEFAULT;
  }
}

// SUPL statuses that end an exchange with the server: the engine log of that
// exchange is closed into a file of its own.
bool endsSuplExchange(gnss::Emergency::Supl::Status status) {
  int s = static_cast<int>(status);
  return (s >= 3 && s <= 12) || (s >= 18 && s <= 22) || s == 29 || s == 30;
}

Indication indicationOfType(Indication::Type type) {
  Indication indication;
  indication.set_type(type);
  return indication;
}

}  // namespace

OrbitdEngineBuilder::OrbitdEngineBuilder(VendorLogger& vendorLogger, platform::dispatch::Queue deviceQueue,
                                         Hooks hooks, ServiceMakers makers, const OrbitdPlatformInfo* platform,
                                         const OrbitdPreferences* preferences)
    : fVendorLogger(vendorLogger),
      fDeviceQueue(std::move(deviceQueue)),
      fHooks(std::move(hooks)),
      fPvtmHandoff(fDeviceQueue, fHooks.handlePvtm),
      fMakers([&] {
        ServiceMakers standard = standardServiceMakers(platform, preferences);
        if (!makers.logger) makers.logger = std::move(standard.logger);
        if (!makers.nvStore) makers.nvStore = std::move(standard.nvStore);
        if (!makers.gpio) makers.gpio = std::move(standard.gpio);
        if (!makers.uart) makers.uart = std::move(standard.uart);
        if (!makers.pcie) makers.pcie = std::move(standard.pcie);
        return std::move(makers);
      }()),
      fPlatform(platform),
      fPreferences(preferences) {
  PLATFORM_ASSERT(orbitd::log::general(), fHooks.sendIndication && fHooks.sendExceptionIndication &&
                                              fHooks.handleHardwareReset && fHooks.exitWithReason &&
                                              fHooks.destroyDevice && fHooks.handlePvtm &&
                                              fHooks.handleNmeaSentences &&
                                              fHooks.sendPowerMeasurementIndication &&
                                              fHooks.updateReceiverClockConversion);
}

OrbitdEngineBuilder::~OrbitdEngineBuilder() { deleteDevice(); }

void OrbitdEngineBuilder::deleteDevice() {
  fDeviceUsable = false;
  fDevice.reset();
}

const OrbitdPlatformInfo& OrbitdEngineBuilder::platformInfo() const {
  return fPlatform ? *fPlatform : *OrbitdPlatformInfo::instance();
}

const OrbitdPreferences& OrbitdEngineBuilder::preferences() const {
  return fPreferences ? *fPreferences : *OrbitdPreferences::instance();
}

void OrbitdEngineBuilder::createDevice() {
  const OrbitdPlatformInfo& platform = platformInfo();
  const OrbitdPreferences& prefs = preferences();
  OrbitdResultWaiter built("newGnssDevice");
  gnss::Device::Completion builtCompletion = built.completion();

  std::string path = platform.vendorDynlibFullPathName(prefs);
  std::string forced = prefs.forceGnssDeviceLibraryName();
  if (!forced.empty()) {
    path = forced;
    orbitd::log::general().debug("#gdm,createDevice,forcing gnssDevLibName");
  }
  if (path.empty()) {
    orbitd::log::general().error("#gdm,createDevice,unsupported platform");
    fDeviceCtrAttempted = true;
    fDeviceCtrStatus = gnss::kAborted;
    return;
  }

  orbitd::log::general().notice("#gdm,createDevice,gnssDevLibName,%{private}s", path.c_str());
  if (fDynlibHandle == nullptr) fDynlibHandle = OrbitdEngineLibrary::open(path);
  gnss::library::NewGnssDeviceFunction factory = OrbitdEngineLibrary::bind(fDynlibHandle);

  // The hardware services, in the order the engine expects them made.
  std::unique_ptr<GnssHal::Logger> logger = fMakers.logger(fVendorLogger);
  std::unique_ptr<GnssHal::NvStorage> nvStore = fMakers.nvStore();
  GnssHal::NvStorage* const nvStoreHanded = nvStore.get();
  fNvStore = nvStoreHanded;

  auto pulseMark = [this](GnssHal::TimeTransferPulseMark mark) { onPulseMark(mark); };
  std::unique_ptr<GnssHal::Gpio> gpio;
  std::unique_ptr<GnssHal::Comm> comm;
  if (!platform.isQuilloPcieGroup()) gpio = fMakers.gpio(pulseMark);
  if (platform.isQuilloPcieGroup()) {
    std::unique_ptr<GnssHal::CommPcie> pcie =
        fMakers.pcie([this](std::string reason) { onCommExit(std::move(reason)); }, pulseMark);
    if (!pcie->openWithRetries(kPcieOpenBudgetSeconds)) {
      orbitd::log::general().error("#gdm,#pcie,#bbReset,cannot open pcie");
      OrbitdExceptionInfo info;
      info.type = OrbitdExceptionInfo::kExceptionOpenComm;
      info.reportSubtype = "OpenPcie";
      fHooks.handleHardwareReset(info);
    }
    comm = std::move(pcie);
  } else {
    GnssHal::CommUart::Config config;
    config.flowControl = true;
    config.logData = false;
    config.timeoutTenthsOfSeconds = 10;
    comm = fMakers.uart(config);
  }

  std::unique_ptr<GnssHal::Extensions> extensions;
  if (platform.isQuilloFamily()) {
    GnssHal::ExtensionsQuilloImpl::LtlRequestFunction ltl;
    if (prefs.enableXocalRequests()) {
      ltl = [this](GnssHal::ExtensionsQuillo::LtlInfoRequest const& request, LtlInfoAnswer answer) {
        onLtlRequest(request, std::move(answer));
      };
    }
    extensions = std::make_unique<GnssHal::ExtensionsQuilloImpl>(
        std::move(ltl), [this](int code, std::string reason) { onBasebandReset(code, std::move(reason)); },
        &platform, &prefs);
  } else if (platform.isTarnikFamily()) {
    extensions = std::make_unique<GnssHal::ExtensionsTarnikImpl>(
        [this](GnssHal::ExtensionsTarnik::RecoveryStatistics const& statistics) { onRecoveryStatistics(statistics); },
        [this](CntinStatusAnswer answer) { onCntinEnable(std::move(answer)); }, [this] { onCntinDisable(); },
        &platform, &prefs);
  }

  std::unique_ptr<gnss::Emergency::Supl::ConnectionManager> supl = std::make_unique<OrbitdConnectionManager>(
      [this] { return onServingCellQuery(); }, [this](std::vector<uint8_t>& out) { onCertificate(out); },
      [this](gnss::Emergency::Supl::Status status) { onSuplConnectionStatus(status); },
      [this](std::string& out) { onAccountId(out); }, &prefs);

  // The factory result may come on any thread, also more than once.
  auto factoryResult = [builtCompletion](gnss::Result result) {
    orbitd::log::general().notice("#gdm,newGnssDevice callback,%{public}d", static_cast<int>(result));
    builtCompletion(result);
  };
  builtCompletion = nullptr;
  gnss::Device* created = factory(gpio, comm, logger, nvStore, extensions, supl, std::move(factoryResult));
  // An engine object of an earlier build goes first.
  fDevice.reset(created);
  fDeviceUsable = false;
  // The engine keeps what it moved out of the holders; the rest ends here. A
  // store it left behind is no store to flush later.
  if (nvStore != nullptr) {
    orbitd::log::warning().notice("#gdm,createDevice,engine left the NV store,not kept");
    fNvStore = nullptr;
  } else {
    fNvStore = nvStoreHanded;
  }
  gpio.reset();
  comm.reset();
  logger.reset();
  nvStore.reset();
  extensions.reset();
  supl.reset();

  gnss::Result result = built.wait();
  if (result != gnss::kSuccess) {
    orbitd::log::general().error("#gdm,Device ctor failed,%{public}s,destroying", gnss::stringify(result).c_str());
    OrbitdExceptionInfo info;
    info.type = OrbitdExceptionInfo::kExceptionStart;
    info.payload = static_cast<int32_t>(result);
    info.reportSubtype = "CtorFail";
    fHooks.sendExceptionIndication(info);
    fHooks.destroyDevice();
  } else if (fDevice == nullptr) {
    orbitd::log::general().fault("#gdm,gnss::Device null after ctor");
    result = gnss::kDropped;
  } else if (int version = fDevice->interfaceVersion(); version != gnss::Device::kInterfaceVersion) {
    orbitd::log::general().error("#gdm,Destroying due to version mismatch,Device,%{public}d,Expected,%{public}d",
                                 version, gnss::Device::kInterfaceVersion);
    fHooks.destroyDevice();
    result = gnss::kAborted;
  } else {
    orbitd::log::general().debug("#gdm,Device interface version,%d", version);
    fDeviceBuildTimeNs = orbitd::util::getContinuousTimeNs();
    fSpinUpTime = static_cast<double>(fDeviceBuildTimeNs) * 1e-9;
    if (configureDevice()) {
      result = gnss::kSuccess;
      fDeviceUsable = true;
    } else {
      orbitd::log::general().error("#gdm,Device configuration failed,destroying");
      OrbitdExceptionInfo info;
      info.type = OrbitdExceptionInfo::kExceptionStart;
      info.payload = 1;
      info.reportSubtype = "CtorCfgFail";
      fHooks.sendExceptionIndication(info);
      fHooks.destroyDevice();
      result = gnss::kUnavailable;
    }
  }
  fDeviceCtrAttempted = true;
  fDeviceCtrStatus = result;
}

template <typename Call>
gnss::Result OrbitdEngineBuilder::registerAndWait(const char* what, Call&& call) {
  OrbitdResultWaiter waiter(what);
  call(waiter.completion());
  return waiter.wait();
}

bool OrbitdEngineBuilder::configureDevice() {
  const OrbitdPlatformInfo& platform = platformInfo();
  const OrbitdPreferences& prefs = preferences();
  const auto& log = orbitd::log::general();
  gnss::Device& device = *fDevice;

  // 1. NMEA.
  uint64_t mask = prefs.nmeaMaskOverride();
  if (mask == 0) mask = platform.isQuilloFamily() ? kQuilloNmeaMask : platform.isTarnikFamily() ? kTarnikNmeaMask : 0;
  gnss::Result r = registerAndWait("setNmeaHandler", [&](gnss::Device::Completion done) {
    device.setNmeaHandler(
        mask, [this](std::vector<std::string>&& sentences) { fHooks.handleNmeaSentences(std::move(sentences)); },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,configureDevice,enable NMEA,failure,%{public}d", static_cast<int>(r));
    return false;
  }
  log.notice("#gdm,configureDevice,enable NMEA,success,%{public}llx", static_cast<unsigned long long>(mask));

  // 2. Power.
  r = registerAndWait("setPowerReport", [&](gnss::Device::Completion done) {
    device.setPowerReport(
        [this](std::unique_ptr<gnss::PwrMeasurement> measurement) {
          fHooks.sendPowerMeasurementIndication(std::move(measurement));
        },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,configureDevice,setPowerReport,failure,%{public}d", static_cast<int>(r));
    return false;
  }
  log.notice("#gdm,configureDevice,setPowerReport,success");

  // 3. PVTM: the epoch moves to the device queue.
  const bool measurements = prefs.enableMeasurementApi();
  r = registerAndWait("setPvtmReport", [&](gnss::Device::Completion done) {
    device.setPvtmReport(
        true, measurements, measurements, measurements, measurements, measurements,
        [this](std::unique_ptr<gnss::Fix> fix, std::unique_ptr<gnss::MeasurementReport> meas,
               std::vector<gnss::SvInfo>&& svInfo, std::vector<gnss::ReceiverBandCorrections>&& corrections,
               std::unique_ptr<gnss::TimeConversionInfo> timeInfo,
               std::unique_ptr<gnss::KlobucharModelParameters> klobuchar) {
          fPvtmHandoff.post(std::move(fix), std::move(meas), std::move(svInfo), std::move(corrections),
                            std::move(timeInfo), std::move(klobuchar));
        },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,configureDevice,could not enable PVTM");
    return false;
  }
  log.debug("#gdm,configureDevice,enabled PVTM,pvt,%d,meas,%d,extmeas,%d,svinfo,%d,rxcorr,%d,timeinfo,%d", 1,
            measurements, measurements, measurements, measurements, measurements);

  // 4. Emergency session summary.
  r = registerAndWait("setEmergencySessionSummaryReport", [&](gnss::Device::Completion done) {
    device.setEmergencySessionSummaryReport(
        [this](const gnss::Emergency::SummaryReport& report) {
          orbitd::log::general().notice("#gdm,#nilr,handleEmergencySummaryReport");
          Indication indication = indicationOfType(Indication::EMERG_SUMMARY_REPORT);
          ProtobufUtil::toProtobuf(report, indication.mutable_summary_report());
          fHooks.sendIndication(std::move(indication));
          return gnss::kSuccess;
        },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,#nilr,configureDevice,setEmergencySessionSummaryReport failed");
    return false;
  }
  log.notice("#gdm,#nilr,configureDevice,setEmergencySessionSummaryReport succeeded");

  // 5. Control-plane position.
  r = registerAndWait("setEmergencyPositionReport", [&](gnss::Device::Completion done) {
    device.setEmergencyPositionReport(
        [this](const gnss::Emergency::Cplane::PositionReport& report) {
          orbitd::log::general().notice("#gdm,#nilr,#cp,handleEmergencyPositionReport");
          Indication indication = indicationOfType(Indication::EMERG_POSITION_REPORT);
          ProtobufUtil::toProtobuf(report, indication.mutable_position_report());
          fHooks.sendIndication(std::move(indication));
          return gnss::kSuccess;
        },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,#nilr,#cp,configureDevice,setEmergencyPositionReport failed");
    return false;
  }
  log.notice("#gdm,#nilr,#cp,configureDevice,setEmergencyPositionReport succeeded");

  // 6. Network assistance needed.
  r = registerAndWait("setNwAssistanceNeededReport", [&](gnss::Device::Completion done) {
    device.setNwAssistanceNeededReport(
        [this](const gnss::Emergency::Cplane::AssistanceNeededReport& report) {
          orbitd::log::general().notice("#gdm,#nilr,#cp,handleEmergencyAssistanceNeededReport");
          Indication indication = indicationOfType(Indication::EMERG_ASSISTANCE_NEEDED_REPORT);
          ProtobufUtil::toProtobuf(report, indication.mutable_assistance_needed_report());
          fHooks.sendIndication(std::move(indication));
          return gnss::kSuccess;
        },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,#nilr,#cp,configureDevice,setNwAssistanceNeededReport failed");
    return false;
  }
  log.notice("#gdm,#nilr,#cp,configureDevice,setNwAssistanceNeededReport succeeded");

  // 7. SUPL session status.
  r = registerAndWait("setSuplSessionStatusReport", [&](gnss::Device::Completion done) {
    device.setSuplSessionStatusReport(
        [this](const gnss::Emergency::Supl::SessionStatus& status) { onSuplSessionStatus(status); },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,#nilr,#supl,configureDevice,setSuplSessionStatusReport failed");
    return false;
  }
  log.notice("#gdm,#nilr,#supl,configureDevice,setSuplSessionStatusReport succeeded");

  // 8. SUPL location identifier needed.
  r = registerAndWait("setSuplLocationIdNeededReport", [&](gnss::Device::Completion done) {
    device.setSuplLocationIdNeededReport(
        [this] {
          orbitd::log::general().notice("#gdm,#nilr,#supl,handleEmergencySuplPlacerdIdNeededReport");
          fHooks.sendIndication(indicationOfType(Indication::EMERG_SUPL_LOCATION_ID_NEEDED_REPORT));
          return gnss::kSuccess;
        },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,#nilr,#supl,configureDevice,setSuplLocationIdNeededReport failed");
    return false;
  }
  log.notice("#gdm,#nilr,#supl,configureDevice,setSuplLocationIdNeededReport succeeded");

  // 9. SUPL WLAN measurement needed: its failure does not stop the build.
  r = registerAndWait("setSuplWlanMeasurementNeededReport", [&](gnss::Device::Completion done) {
    device.setSuplWlanMeasurementNeededReport(
        [this](const gnss::Emergency::Supl::WlanMeasurementRequest& request) {
          orbitd::log::general().notice("#gdm,#nilr,#supl,handleEmergencySuplWlanMeasNeededReport");
          Indication indication = indicationOfType(Indication::EMERG_SUPL_WLAN_MEAS_NEEDED_REPORT);
          indication.mutable_wlan_measurement_request()->set_response_time_seconds(request.response_time_seconds);
          indication.mutable_wlan_measurement_request()->set_is_rssi_requested(request.is_rssi_requested);
          fHooks.sendIndication(std::move(indication));
          return gnss::kSuccess;
        },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.notice("#gdm,#nilr,#supl,configureDevice,setSuplWlanMeasurementNeededReport failed");
  } else {
    log.notice("#gdm,#nilr,#supl,configureDevice,setSuplWlanMeasurementNeededReport succeeded");
  }

  if (platform.isQuilloFamily()) return configureLibquilloDevice();
  return true;
}

bool OrbitdEngineBuilder::configureLibquilloDevice() {
  const OrbitdPreferences& prefs = preferences();
  const auto& log = orbitd::log::general();
  gnss::Device& device = *fDevice;

  // 10. Coexistence flags.
  const uint64_t coex = prefs.libquilloCoexFlagsBitfield();
  gnss::Result r = registerAndWait(
      "setCoexFlags", [&](gnss::Device::Completion done) { device.setCoexFlags(coex, std::move(done)); });
  if (r != gnss::kSuccess) {
    log.error("#gdm,configureDevice,#coex,failed,0x%{public}llx", static_cast<unsigned long long>(coex));
    return false;
  }
  log.notice("#gdm,configureDevice,#coex,0x%{public}llx", static_cast<unsigned long long>(coex));

  // 11. Control-plane measurements.
  r = registerAndWait("setEmergencyMeasurementReport", [&](gnss::Device::Completion done) {
    device.setEmergencyMeasurementReport(
        [this](const gnss::Emergency::Cplane::MeasurementReport& report) {
          orbitd::log::general().notice("#gdm,#nilr,#cp,handleEmergencyMeasurementReport");
          Indication indication = indicationOfType(Indication::EMERG_MEASUREMENT_REPORT);
          ProtobufUtil::toProtobuf(report, indication.mutable_cplane_measurement_report());
          fHooks.sendIndication(std::move(indication));
          return gnss::kSuccess;
        },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,#nilr,#cp,configureDevice,setEmergencyMeasurementReport failed");
    return false;
  }
  log.notice("#gdm,#nilr,#cp,configureDevice,setEmergencyMeasurementReport succeeded");

  // 12. Control-plane measurements with an estimate.
  r = registerAndWait("setEmergencyMeasurementReportWithEstimate", [&](gnss::Device::Completion done) {
    device.setEmergencyMeasurementReportWithEstimate(
        [this](const gnss::Emergency::Cplane::MeasurementReportWithEstimate& report) {
          const auto& location = report.location_indication;
          orbitd::log::general().notice(
              "#gdm,#nilr,#cp,handleEmergencyMeasurementReportWithEstimate,result,%{public}d,responseType,%{public}d,"
              "sessionProtocol,%{public}d,posProtocol,%{public}d,sessionId,%{public}u,locationIndication,lat,"
              "%{private}d,lon,%{private}d,locUncAng,%{public}d,locUnc{public}A,%d,locUncP,%{public}d,"
              "gpsMeasurements,nrOfSats,%{public}d",
              static_cast<int>(report.result), static_cast<int>(report.response_type),
              static_cast<int>(report.session_info.session_protocol),
              static_cast<int>(report.session_info.pos_protocol), report.session_info.session_id,
              static_cast<int>(location.latitude), static_cast<int>(location.longitude),
              static_cast<int>(location.loc_unc_ang), static_cast<int>(location.loc_unc_a),
              static_cast<int>(location.loc_unc_p), static_cast<int>(report.gps_measurements.nr_of_sats));
          Indication indication = indicationOfType(Indication::EMERG_MEASUREMENT_REPORT_WITH_ESTIMATE);
          ProtobufUtil::toProtobuf(report, indication.mutable_cplane_measurement_report_with_estimate());
          fHooks.sendIndication(std::move(indication));
          return gnss::kSuccess;
        },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,#nilr,#cp,configureDevice,setEmergencyMeasurementReportWithEstimate failed");
    return false;
  }
  log.notice("#gdm,#nilr,#cp,configureDevice,setEmergencyMeasurementReportWithEstimate succeeded");

  // 13. Fine-time assistance needed.
  r = registerAndWait("setFtAssistanceNeededReport", [&](gnss::Device::Completion done) {
    device.setFtAssistanceNeededReport(
        [this](const gnss::Emergency::Cplane::CellFTAssistanceRequest& request) {
          orbitd::log::general().notice("#gdm,#nilr,#cp,handleEmergencyFtAssistanceNeededReport");
          Indication indication = indicationOfType(Indication::EMERG_FT_ASSISTANCE_NEEDED_REPORT);
          indication.mutable_cell_ft_assistance_request()->set_network_type(wireNetworkType(request.network_type));
          fHooks.sendIndication(std::move(indication));
        },
        std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,#nilr,#cp,configureDevice,setFtAssistanceNeededReport failed");
    return false;
  }
  log.notice("#gdm,#nilr,#cp,configureDevice,setFtAssistanceNeededReport succeeded");

  // 14. Constellations: its failure does not stop the build.
  const uint32_t constellations = prefs.enableConstellationsBitfield();
  r = registerAndWait("setConfigEnableGnssConstellations", [&](gnss::Device::Completion done) {
    device.setConfigEnableGnssConstellations(constellations, std::move(done));
  });
  if (r != gnss::kSuccess) {
    log.error("#gdm,configureDevice,setConfigEnableGnssConstellations,0x%{public}x,failed", constellations);
  } else {
    log.debug("#gdm,configureDevice,setConfigEnableGnssConstellations,0x%x,succeeded", constellations);
  }
  return true;
}

// --- function objects handed out -------------------------------------------

void OrbitdEngineBuilder::onPulseMark(GnssHal::TimeTransferPulseMark mark) {
  fDeviceQueue.async([this, mark] {
    if (mark.beforeAbsTicks != 0 && mark.afterAbsTicks != 0) {
      fTimeMarkFromGpio = mark;
    } else {
      orbitd::log::general().error("#tt,badGpioData,%{public}llu,%{public}llu",
                                   static_cast<unsigned long long>(mark.beforeAbsTicks),
                                   static_cast<unsigned long long>(mark.afterAbsTicks));
      fTimeMarkFromGpio = {};
    }
    fFromGpioSet = true;
    fHooks.updateReceiverClockConversion();
  });
}

void OrbitdEngineBuilder::onCommExit(std::string reason) {
  OrbitdExceptionInfo info;
  info.type = OrbitdExceptionInfo::kExceptionCommError;
  info.detail = reason;
  fDeviceQueue.async([this, info] { fHooks.sendExceptionIndication(info); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  fHooks.exitWithReason(exceptionName(info));
}

void OrbitdEngineBuilder::onLtlRequest(GnssHal::ExtensionsQuillo::LtlInfoRequest const& request,
                                       LtlInfoAnswer answer) {
  {
    std::lock_guard<std::mutex> lock(fAnswerMutex);
    if (fLtlInfoCallback) orbitd::log::warning().notice("#gdm,#ltl,detected stacked LtlInfoRequests");
    fLtlInfoCallback = std::move(answer);
  }
  Indication indication = indicationOfType(Indication::LTL_INFO_REQUEST);
  const int32_t type = request.info_type;
  indication.mutable_ltl_info_request()->set_info_type(
      type >= -1 && type <= 2 ? static_cast<proto::orbitd::LtlInfoType>(type + 2)
                              : proto::orbitd::LtlInfoType_PROTOBUF_DEFAULT);
  fHooks.sendIndication(std::move(indication));
}

void OrbitdEngineBuilder::onBasebandReset(int code, std::string reason) {
  OrbitdExceptionInfo info;
  info.type = OrbitdExceptionInfo::kExceptionVendorPanicHwStuck;
  info.payload = code;
  info.detail = std::move(reason);
  info.reportSubtype = "BBUnresponsive";
  fHooks.handleHardwareReset(info);
}

void OrbitdEngineBuilder::onRecoveryStatistics(GnssHal::ExtensionsTarnik::RecoveryStatistics const& statistics) {
  Indication indication = indicationOfType(Indication::RECOVERY_STATISTICS);
  ProtobufUtil::toProtobuf(statistics, indication.mutable_recovery_statistics());
  fHooks.sendIndication(std::move(indication));
}

void OrbitdEngineBuilder::onCntinEnable(CntinStatusAnswer answer) {
  orbitd::log::general().notice("#gdm,#cntin,inquiry,enableClock");
  {
    std::lock_guard<std::mutex> lock(fAnswerMutex);
    fCntinStatusCallback = std::move(answer);
  }
  Indication indication = indicationOfType(Indication::CNTIN_CLOCK_CONTROL);
  indication.mutable_cntin_clock_control()->set_enable_cntin_clock(true);
  fHooks.sendIndication(std::move(indication));
}

void OrbitdEngineBuilder::onCntinDisable() {
  orbitd::log::general().notice("#gdm,#cntin,inquiry,disableClock");
  Indication indication = indicationOfType(Indication::CNTIN_CLOCK_CONTROL);
  indication.mutable_cntin_clock_control()->set_enable_cntin_clock(false);
  fHooks.sendIndication(std::move(indication));
}

bool OrbitdEngineBuilder::onServingCellQuery() {
  std::lock_guard<std::mutex> lock(fSuplMutex);
  orbitd::log::general().notice("#gdm,servingCellLteCb,fIsServingCellLte,%{public}d", fIsServingCellLte ? 1 : 0);
  return fIsServingCellLte;
}

void OrbitdEngineBuilder::onCertificate(std::vector<uint8_t>& out) {
  std::lock_guard<std::mutex> lock(fSuplMutex);
  orbitd::log::general().notice("#gdm,#nilr,#supl,suplCertCb");
  out = fSuplCertificate;
}

void OrbitdEngineBuilder::onSuplConnectionStatus(gnss::Emergency::Supl::Status status) {
  orbitd::log::general().notice("#gdm,#nilr,#supl,suplConnStatusCb,connStatus,%{public}d", static_cast<int>(status));
  Indication indication = indicationOfType(Indication::EMERG_SUPL_SESSION_STATUS_REPORT);
  indication.mutable_supl_session_status()->set_status(ProtobufUtil::toProtobuf(status));
  fHooks.sendIndication(std::move(indication));
}

void OrbitdEngineBuilder::onAccountId(std::string& out) {
  std::lock_guard<std::mutex> lock(fSuplMutex);
  out = fSuplAccountId;
}

void OrbitdEngineBuilder::onSuplSessionStatus(const gnss::Emergency::Supl::SessionStatus& status) {
  orbitd::log::general().notice("#gdm,#nilr,handleEmergencySuplSessionStatusReport");
  if (endsSuplExchange(status.status)) {
    orbitd::log::general().notice("#gdm,#nilr,#supl Supl End Flush VendorLogger");
    fVendorLogger.notifyStop();
    fVendorLogger.notifyStart();
  }
  Indication indication = indicationOfType(Indication::EMERG_SUPL_SESSION_STATUS_REPORT);
  ProtobufUtil::toProtobuf(status, indication.mutable_supl_session_status());
  fHooks.sendIndication(std::move(indication));
}

// --- accessors ---------------------------------------------------------------

OrbitdEngineBuilder::LtlInfoAnswer OrbitdEngineBuilder::takeLtlInfoAnswer() {
  std::lock_guard<std::mutex> lock(fAnswerMutex);
  LtlInfoAnswer answer = std::move(fLtlInfoCallback);
  fLtlInfoCallback = nullptr;
  return answer;
}

bool OrbitdEngineBuilder::hasLtlInfoAnswer() const {
  std::lock_guard<std::mutex> lock(fAnswerMutex);
  return static_cast<bool>(fLtlInfoCallback);
}

void OrbitdEngineBuilder::clearLtlInfoAnswer() {
  std::lock_guard<std::mutex> lock(fAnswerMutex);
  fLtlInfoCallback = nullptr;
}

OrbitdEngineBuilder::CntinStatusAnswer OrbitdEngineBuilder::cntinStatusAnswer() const {
  std::lock_guard<std::mutex> lock(fAnswerMutex);
  return fCntinStatusCallback;
}

void OrbitdEngineBuilder::setSuplContext(bool isServingCellLte, std::vector<uint8_t> certificate) {
  std::lock_guard<std::mutex> lock(fSuplMutex);
  fIsServingCellLte = isServingCellLte;
  fSuplCertificate = std::move(certificate);
}

void OrbitdEngineBuilder::setSuplAccountId(std::string accountId) {
  std::lock_guard<std::mutex> lock(fSuplMutex);
  fSuplAccountId = std::move(accountId);
}

std::string OrbitdEngineBuilder::suplAccountId() const {
  std::lock_guard<std::mutex> lock(fSuplMutex);
  return fSuplAccountId;
}

GnssHal::TimeTransferPulseMark OrbitdEngineBuilder::timeMarkFromGpio(bool* set) const {
  if (set) *set = fFromGpioSet;
  return fTimeMarkFromGpio;
}
