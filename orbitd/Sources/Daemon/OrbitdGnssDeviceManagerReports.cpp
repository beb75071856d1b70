// Time transfer and report configuration requests, and the engine's
// reports that reach the device manager (positions, NMEA, power, pulse
// marks). Requests on the device queue; report callbacks start on the
// engine's threads.

#include "orbitd/Sources/Daemon/OrbitdGnssDeviceManager.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"

using proto::orbitd::Request;

bool OrbitdGnssDeviceManager::handleReportRequest(const Request& request, const Completion& respond) {
  gnss::Device& device = *fEngine->device();
  switch (request.type()) {
    case Request::SET_PVTM_REPORT: {
      if (!request.has_set_pvtm_report()) break;
      const auto& report = request.set_pvtm_report();
      device.setPvtmReport(
          report.report_pvt(), report.report_measurement(), report.include_extended_measurement_info(),
          report.report_sv_info(), report.report_band_corrections(), report.report_time_conversion(),
          [this](std::unique_ptr<gnss::Fix> fix, std::unique_ptr<gnss::MeasurementReport> meas,
                 std::vector<gnss::SvInfo>&& svInfo, std::vector<gnss::ReceiverBandCorrections>&& corrections,
                 std::unique_ptr<gnss::TimeConversionInfo> timeConversion,
                 std::unique_ptr<gnss::KlobucharModelParameters> klobuchar) {
            // The epoch continues on the device queue; the task owns it.
            auto epoch = std::make_shared<std::tuple<
                std::unique_ptr<gnss::Fix>, std::unique_ptr<gnss::MeasurementReport>, std::vector<gnss::SvInfo>,
                std::vector<gnss::ReceiverBandCorrections>, std::unique_ptr<gnss::TimeConversionInfo>,
                std::unique_ptr<gnss::KlobucharModelParameters>>>(std::move(fix), std::move(meas), std::move(svInfo),
                                                                   std::move(corrections), std::move(timeConversion),
                                                                   std::move(klobuchar));
            fDeviceQueue->async([this, epoch] {
              handlePvtm(std::move(std::get<0>(*epoch)), std::move(std::get<1>(*epoch)),
                         std::move(std::get<2>(*epoch)), std::move(std::get<3>(*epoch)),
                         std::move(std::get<4>(*epoch)), std::move(std::get<5>(*epoch)));
            });
          },
          respond);
      return true;
    }
    case Request::SET_NMEA_HANDLER:
      if (!request.set_nmea_handler().has_nmea_mask()) break;
      device.setNmeaHandler(
          request.set_nmea_handler().nmea_mask(),
          [this](std::vector<std::string>&& sentences) { handleNmeaSentences(std::move(sentences)); }, respond);
      return true;
    case Request::SET_POWER_REPORT:
      device.setPowerReport(
          [this](std::unique_ptr<gnss::PwrMeasurement> measurement) {
            sendPowerMeasurementIndication(std::move(measurement));
          },
          respond);
      return true;
    case Request::SET_TIME_TRANSFER_PULSE:
      device.timeTransferSetPulse([](gnss::Result, gnss::TimeTransferData) {}, respond, [](gnss::Result) {});
      return true;
    case Request::CLEAN_TIME_TRANSFER_PULSE:
      device.cleanTimeTransferPulse(respond);
      return true;
    default:
      return false;
  }
  respond(gnss::kInvalidArgument);
  return true;
}

// The fix path: converting each epoch into PVTM indications.
void OrbitdGnssDeviceManager::handlePvtm(std::unique_ptr<gnss::Fix>, std::unique_ptr<gnss::MeasurementReport>,
                                         std::vector<gnss::SvInfo>&&, std::vector<gnss::ReceiverBandCorrections>&&,
                                         std::unique_ptr<gnss::TimeConversionInfo>,
                                         std::unique_ptr<gnss::KlobucharModelParameters>) {}

void OrbitdGnssDeviceManager::handleNmeaSentences(std::vector<std::string>&&) {}

void OrbitdGnssDeviceManager::sendPowerMeasurementIndication(std::unique_ptr<gnss::PwrMeasurement>) {}

void OrbitdGnssDeviceManager::updateReceiverClockConversion() {}

void OrbitdGnssDeviceManager::onRequestHandled(const Request&) {}
