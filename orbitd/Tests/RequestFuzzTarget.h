#pragma once

#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "OrbitdProtocol.pb.h"
#include "VeskLogEntry.pb.h"
#include "VeskPrivateDataCapture.pb.h"
#include "orbitd/Sources/Daemon/OrbitdGnssDeviceManager.h"
#include "orbitd/Sources/Daemon/OrbitdProtobufPrintingUtilities.h"
#include "orbitd/Tests/TempDirectory.h"
#include "platform/clock/Clock.h"
#include "platform/dispatch/Queue.h"

// Arbitrary bytes as the "orbitdRequest" data of the daemon's envelope: each
// input is parsed as the client manager parses it, printed as its protocol
// text log prints it, and dispatched to a device manager that drives the
// simulated engine, built once and in a session. Used by the libFuzzer
// target and by the bounded random-input loop of the suite.
//
// One per process: it points LUMARO_ROOT at a root of its own (device
// identity of hardware 1, the simulated engine at the Tarnik-2 library path,
// a pseudo-terminal as the serial device). Inputs that end the process by
// design (a second BUILD_DEVICE, EXIT, FORCE_CLEAR_ALL_NV) or stop the
// engine for good (TERMINATION_IMMINENT) are parsed and printed but not
// dispatched; any other exit of the device manager aborts, as a finding.
//
// Threads: run() and waitAnswered() from one thread; dispatch on the
// device queue; responses and indications arrive on engine threads too.
class RequestFuzzTarget {
 public:
  explicit RequestFuzzTarget(const std::filesystem::path& libraryDirectory) {
    namespace fs = std::filesystem;
    fs::create_directories(fRoot / "var/db/orbitd");
    fs::create_directories(fRoot / "dev");
    fs::create_directories(fRoot / "usr/lib");
    chmodWrite("etc/lumaro/device.json", R"({"BoardNumber": 1, "DeviceClass": "Halvin"})");
    // No position watchdog: inputs may switch the fixes off.
    chmodWrite(::geteuid() == 0 ? "root/lumaro/preferences/orbitd.plist"
                                : "var/user/lumaro/preferences/orbitd.plist",
               R"({"PvtmTimeOut": 3600})");
    fRoot.write("scenario.json", R"({"epochs": {"rateHz": 100}, "power": {"everyEpochs": 10}})");
    fs::copy_file(libraryDirectory / "libgnsssim.so", fRoot / "usr/lib/libtarnik2.so");
    int terminal = -1;
    char name[128] = {};
    if (::openpty(&fPtyMaster, &terminal, name, nullptr, nullptr) == 0) {
      ::close(terminal);
      fs::create_symlink(name, fRoot / "dev/cu.gps");
    }
    ::setenv("LUMARO_ROOT", fRoot.path().c_str(), 1);
    ::setenv("GNSSSIM_SCENARIO", (fRoot / "scenario.json").c_str(), 1);
    ::setenv("LUMARO_LOG_STDERR", "0", 1);

    OrbitdGnssDeviceManager::Environment environment;
    environment.exitProcess = [](int status) {
      std::fprintf(stderr, "RequestFuzzTarget: the device manager ended the process (%d)\n", status);
      std::abort();
    };
    fManager = std::make_unique<OrbitdGnssDeviceManager>(
        [this](proto::orbitd::Response&&) { count(fResponses); },
        [this](proto::orbitd::Indication&&) { count(fIndications); }, &fQueue, std::move(environment));

    proto::orbitd::Request build;
    build.set_type(proto::orbitd::Request::BUILD_DEVICE);
    dispatch(build);
    proto::orbitd::Request report;
    report.set_type(proto::orbitd::Request::SET_PVTM_REPORT);
    report.mutable_set_pvtm_report()->set_report_pvt(true);
    report.mutable_set_pvtm_report()->set_report_measurement(true);
    report.mutable_set_pvtm_report()->set_report_sv_info(true);
    dispatch(report);
    proto::orbitd::Request start;
    start.set_type(proto::orbitd::Request::START);
    dispatch(start);
  }
  ~RequestFuzzTarget() {
    // The engine goes first, on the device queue, as at a stop of the daemon.
    fQueue.sync([this] { fManager.reset(); });
    if (fPtyMaster >= 0) ::close(fPtyMaster);
  }
  RequestFuzzTarget(const RequestFuzzTarget&) = delete;
  RequestFuzzTarget& operator=(const RequestFuzzTarget&) = delete;

  // One input. Returns whether it was dispatched.
  bool run(const uint8_t* data, size_t size) {
    auto request = std::make_unique<proto::orbitd::Request>();
    if (!request->ParseFromArray(data, static_cast<int>(size))) return false;
    print(*request);
    switch (request->type()) {
      case proto::orbitd::Request::BUILD_DEVICE:
      case proto::orbitd::Request::EXIT:
      case proto::orbitd::Request::FORCE_CLEAR_ALL_NV:
      case proto::orbitd::Request::TERMINATION_IMMINENT:
        return false;
      default:
        break;
    }
    dispatch(*request);
    return true;
  }

  // Waits until every dispatched request has its response, or `seconds`.
  bool waitAnswered(double seconds) {
    std::unique_lock<std::mutex> lock(fMutex);
    return fChanged.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return fResponses >= fDispatched; });
  }
  uint64_t dispatched() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fDispatched;
  }
  uint64_t responses() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fResponses;
  }
  uint64_t indications() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fIndications;
  }

 private:
  void chmodWrite(const std::string& name, const std::string& text) {
    ::chmod(fRoot.write(name, text).c_str(), 0644);
  }
  void count(uint64_t& counter) {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      ++counter;
    }
    fChanged.notify_all();
  }
  void dispatch(const proto::orbitd::Request& request) {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      ++fDispatched;
    }
    // The client manager hands the device queue a request it owns; so here.
    auto owned = std::make_shared<std::unique_ptr<proto::orbitd::Request>>(
        std::make_unique<proto::orbitd::Request>(request));
    const uint64_t timeNs = platform::clock::continuousNs();
    fQueue.sync([this, owned, timeNs] { fManager->handleRequest(*owned, timeNs); });
  }
  static void print(const proto::orbitd::Request& request) {
    Vesk::LogEntry::LogEntry record;
    record.mutable_private_data_capture()->mutable_orbitd_log_entry()->mutable_request()->CopyFrom(request);
    std::ostringstream out;
    uint64_t dataTime = 0;
    OrbitdProtobufPrintingUtilities::printMessageInJson(record.private_data_capture().orbitd_log_entry(), out,
                                                        dataTime, nullptr, 0, false);
  }

  TempDirectory fRoot;
  int fPtyMaster = -1;
  platform::dispatch::Queue fQueue = platform::dispatch::Queue::serial("com.orvane.orbitd.gnssdeviceq");
  std::unique_ptr<OrbitdGnssDeviceManager> fManager;
  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  uint64_t fDispatched = 0;
  uint64_t fResponses = 0;
  uint64_t fIndications = 0;
};
