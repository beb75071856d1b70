/*
 * Runs the engine builder against a simulator library and collects both sides of the exchange for
 * tests to check. The constructor lays out the files the build needs, builder() creates the
 * builder on first use, and build() runs it on the serial device queue. Calls into the engine are
 * read back from its trace file, whereas calls to the daemon arrive through hooks that update one
 * mutex-guarded record and wake waiting tests. Settings, scenario and makers meant for a build
 * have to be in place before it starts.
 */
#pragma once

#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "orbitd/Sources/Daemon/OrbitdEngineBuilder.h"
#include "orbitd/Sources/Daemon/VendorLogger.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalCommUart.h"
#include "orbitd/Sources/HAL/Implementation/SerialRtsControl.h"
#include "orbitd/Tests/HalSettings.h"
#include "platform/dispatch/Queue.h"

// RTS requests that a pseudo-terminal would refuse, accepted.
class AcceptingRts : public GnssHal::SerialRtsControl {
 public:
  int setRts(int, bool) override { return 0; }
};

// A GPIO object that records strobes and reports each one to the pulse-mark
// notifier with fixed tick values, as the control driver's front end does.
class FakeGpio : public GnssHal::Gpio {
 public:
  // The strobe counter is shared because the builder owns this object, while the harness must be
  // able to read the count after it is gone. The mark is copied, so a later change in the harness
  // does not reach an existing object.
  FakeGpio(std::function<void(GnssHal::TimeTransferPulseMark)> notifier, std::shared_ptr<std::atomic<int>> strobes,
           GnssHal::TimeTransferPulseMark mark)
      : fNotifier(std::move(notifier)), fStrobes(std::move(strobes)), fMark(mark) {}
  void setResetLow() override {}
  void setResetHigh() override {}
  void setDeviceWakeLow() override {}
  void setDeviceWakeHigh() override {}
  // The notifier runs inside the call, so the pulse mark has been delivered by the time the strobe
  // result is returned.
  GnssHal::TimeMarkStrobeResult pulseTimeMarkStrobe() override {
    ++*fStrobes;
    // Calling an empty std::function throws, so an absent notifier is skipped.
    if (fNotifier) fNotifier(fMark);
    return {1000, 3000, true};
  }
  void setGpioNotifier(std::function<void(int)>) override {}

 private:
  std::function<void(GnssHal::TimeTransferPulseMark)> fNotifier;
  std::shared_ptr<std::atomic<int>> fStrobes;
  GnssHal::TimeTransferPulseMark fMark;
};

// The engine build against the simulated engine library, in a system root of
// its own: the library sits at the hardware family's path, the scenario and
// the engine's trace in the root, the receiver's serial device is a
// pseudo-terminal at "/dev/cu.gps", the daemon side is recorded by the hooks.
// One harness per test process (it sets LUMARO_ROOT and GNSSSIM_SCENARIO).
class EngineHarness {
 public:
  // The comma expression sets LUMARO_ROOT before the settings are constructed from the hardware
  // number. This relies on fRoot being declared ahead of fSettings, as members are initialised in
  // declaration order.
  explicit EngineHarness(int32_t hardware, nlohmann::json scenario = nlohmann::json::object())
      : fRoot(), fSettings((setRoot(), hardware)) {
    std::filesystem::create_directories(fRoot / "var/db/orbitd");
    std::filesystem::create_directories(fRoot / "dev");
    int terminal = -1;
    char name[128] = {};
    // The link leads from the fixed device path to whatever terminal name the system gave out. The
    // master end stays open for the harness's lifetime; if no terminal can be had, no link is made
    // and the constructor carries on.
    if (::openpty(&fPtyMaster, &terminal, name, nullptr, nullptr) == 0) {
      ::close(terminal);
      std::filesystem::create_symlink(name, fRoot / "dev/cu.gps");
    }
    // Replaces any trace path the caller gave, unlike setScenario(), which keeps one that is
    // present.
    scenario["trace"] = (fRoot / "trace.jsonl").string();
    setScenario(scenario);
    // An empty path means the hardware has no engine library, so nothing is copied. Preferences a
    // test sets later come too late for this step, which is why a forced library has to be placed
    // by the test.
    const std::string path = fSettings.platform().vendorDynlibFullPathName(fSettings.preferences());
    if (!path.empty()) placeLibrary(path, simulatorPath());
  }

  ~EngineHarness() {
    if (fBuilder) {
      // The engine is deleted on the queue it was built on.
      fQueue.sync([this] { fBuilder->deleteDevice(); });
      // On a serial queue this empty block runs after everything queued so far, so work that the
      // deletion left behind is finished before the builder goes.
      fQueue.sync([] {});
      // Done here and not left to member destruction: the mutex, the condition and the record are
      // declared after fBuilder and would be destroyed first, leaving the hooks to work on dead
      // members.
      fBuilder.reset();
    }
    if (fPtyMaster >= 0) ::close(fPtyMaster);
  }

  static std::filesystem::path libraryDirectory() {
    const char* dir = ::getenv("LUMARO_LIB_DIR");
    // The environment takes precedence over the directory compiled in.
    return dir ? dir : ORBITD_TEST_LIB_DIR;
  }
  static std::filesystem::path simulatorPath() { return libraryDirectory() / "libgnsssim.so"; }

  // Copies `library` to the system path `path` (already under the root).
  void placeLibrary(const std::filesystem::path& path, const std::filesystem::path& library) {
    std::filesystem::create_directories(path.parent_path());
    // Without overwrite_existing the copy would throw when a test replaces the library the
    // constructor placed.
    std::filesystem::copy_file(library, path, std::filesystem::copy_options::overwrite_existing);
  }

  // Replaces the whole scenario; nothing is merged from the earlier one. A missing trace path is
  // filled in, as trace() and everything built on it read that file.
  void setScenario(const nlohmann::json& scenario) {
    fScenario = scenario;
    if (!fScenario.contains("trace")) fScenario["trace"] = (fRoot / "trace.jsonl").string();
    std::ofstream(fRoot / "scenario.json") << fScenario.dump();
    ::setenv("GNSSSIM_SCENARIO", (fRoot / "scenario.json").c_str(), 1);
  }

  HalSettings& settings() { return fSettings; }
  const TempDirectory& root() const { return fRoot; }
  platform::dispatch::Queue& queue() { return fQueue; }
  int ptyMaster() const { return fPtyMaster; }

  // Replaces standard makers before builder() is first used.
  OrbitdEngineBuilder::ServiceMakers& makers() { return fMakers; }

  OrbitdEngineBuilder& builder() {
    if (!fBuilder) {
      // Fills in only the makers a test has not supplied. They capture this, and the GPIO maker
      // reads fMark when it is called, not when it is set up here.
      if (!fMakers.uart) {
        fMakers.uart = [this](const GnssHal::CommUart::Config& config) -> std::unique_ptr<GnssHal::Comm> {
          return std::make_unique<GnssHal::CommUart>(config, std::make_shared<AcceptingRts>(),
                                                     &fSettings.platform(), &fSettings.preferences());
        };
      }
      if (!fMakers.gpio) {
        fMakers.gpio = [this](std::function<void(GnssHal::TimeTransferPulseMark)> notifier)
            -> std::unique_ptr<GnssHal::Gpio> {
          return std::make_unique<FakeGpio>(std::move(notifier), fStrobes, fMark);
        };
      }
      VendorLogger::Services services;
      services.preferences = &fSettings.preferences();
      services.compression = std::optional<VendorLogCompressor::Algorithm>();
      fVendorLogger = std::make_unique<VendorLogger>(VendorLogger::Config{}, services);
      fBuilder = std::make_unique<OrbitdEngineBuilder>(*fVendorLogger, fQueue, hooks(), fMakers,
                                                       &fSettings.platform(), &fSettings.preferences());
    }
    return *fBuilder;
  }

  // createDevice on the device queue; the build's status.
  gnss::Result build() {
    OrbitdEngineBuilder& b = builder();
    // sync() returns after the block has run, so capturing a local reference is sound and the
    // status read next belongs to this build. A second call rebuilds with the same builder.
    fQueue.sync([&b] { b.createDevice(); });
    return b.deviceCtrStatus();
  }

  // The engine's trace so far, one object per line.
  std::vector<nlohmann::json> trace() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(fRoot / "trace.jsonl");
    std::string line;
    while (std::getline(in, line)) {
      // Parsing without exceptions lets a line the engine is still writing be skipped; a later
      // call reads the file again from the start and picks it up whole.
      nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
      if (!parsed.is_discarded()) lines.push_back(parsed);
    }
    return lines;
  }
  // The names of the daemon's calls into the engine, in order.
  std::vector<std::string> calls() const {
    std::vector<std::string> names;
    for (const auto& line : trace()) {
      if (line["kind"] == "call") names.push_back(line["name"]);
    }
    return names;
  }
  // The first trace line of `kind` and `name` for which `match` holds.
  nlohmann::json find(const std::string& kind, const std::string& name,
                      const std::function<bool(const nlohmann::json&)>& match = nullptr) const {
    for (const auto& line : trace()) {
      if (line["kind"] == kind && line["name"] == name && (!match || match(line["args"]))) return line;
    }
    return nullptr;
  }
  // Waits (generously) until find() succeeds.
  nlohmann::json waitFor(const std::string& kind, const std::string& name,
                         const std::function<bool(const nlohmann::json&)>& match = nullptr) const {
    // Polls, since a file written by the engine signals nothing. A null value after 20 seconds
    // means the line did not appear.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      nlohmann::json found = find(kind, name, match);
      if (!found.is_null()) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
  }

  // What the daemon side received.
  struct Epoch {
    bool fix = false;
    bool measurements = false;
    size_t measurementCount = 0;
    bool extended = false;
    size_t svInfo = 0;
    size_t bandCorrections = 0;
    bool timeConversion = false;
    bool klobuchar = false;
  };
  struct Record {
    std::vector<proto::orbitd::Indication> indications;
    std::vector<OrbitdExceptionInfo> exceptions;
    std::vector<OrbitdExceptionInfo> hardwareResets;
    std::vector<std::string> exits;
    std::vector<Epoch> epochs;
    int destroyed = 0;
    int nmeaBatches = 0;
    int powerMeasurements = 0;
    int clockUpdates = 0;
  };
  // Returns a copy, so a test can inspect it without the lock while hooks go on adding.
  Record record() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fRecord;
  }
  // Waits until `done` holds for the record.
  bool waitUntil(const std::function<bool(const Record&)>& done) {
    // The condition runs with the mutex held, so it must use the record it is given; calling
    // record() or countIndications() from it would lock the same mutex again. It is tested before
    // the first wait, and false means 20 seconds passed.
    std::unique_lock<std::mutex> lock(fMutex);
    return fChanged.wait_for(lock, std::chrono::seconds(20), [&] { return done(fRecord); });
  }
  size_t countIndications(proto::orbitd::Indication::Type type) const {
    std::lock_guard<std::mutex> lock(fMutex);
    size_t n = 0;
    for (const auto& i : fRecord.indications) n += i.type() == type ? 1 : 0;
    return n;
  }

  int strobes() const { return *fStrobes; }
  // Affects GPIO objects made afterwards, so call it before the build.
  void setPulseMark(GnssHal::TimeTransferPulseMark mark) { fMark = mark; }

 private:
  // Runs while the members are still being initialised, so it may touch nothing but fRoot.
  void setRoot() { ::setenv("LUMARO_ROOT", fRoot.path().c_str(), 1); }

  // The one way hooks alter the record. The lock is released before the notification, so a woken
  // waiter does not run straight into it.
  template <typename F>
  void change(F&& f) {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      f(fRecord);
    }
    fChanged.notify_all();
  }

  OrbitdEngineBuilder::Hooks hooks() {
    OrbitdEngineBuilder::Hooks h;
    h.sendIndication = [this](proto::orbitd::Indication i) { change([&](Record& r) { r.indications.push_back(i); }); };
    h.sendExceptionIndication = [this](const OrbitdExceptionInfo& e) {
      change([&](Record& r) { r.exceptions.push_back(e); });
    };
    h.handleHardwareReset = [this](const OrbitdExceptionInfo& e) {
      change([&](Record& r) { r.hardwareResets.push_back(e); });
    };
    // Records the reason and returns, so the test process lives on where a daemon would be asked
    // to exit.
    h.exitWithReason = [this](const std::string& reason) { change([&](Record& r) { r.exits.push_back(reason); }); };
    // Counts the request and deletes nothing.
    h.destroyDevice = [this] { change([](Record& r) { ++r.destroyed; }); };
    h.handlePvtm = [this](PvtmHandoff::Epoch& epoch) {
      const auto& meas = epoch.meas;
      Epoch e;
      e.fix = epoch.fix != nullptr;
      e.measurements = meas != nullptr;
      e.measurementCount = meas ? meas->measurements.size() : 0;
      // Looks at the first measurement alone, after ruling out an empty list, on which front() is
      // undefined.
      e.extended = meas && !meas->measurements.empty() && meas->measurements.front().extension != nullptr;
      e.svInfo = epoch.svInfo.size();
      e.bandCorrections = epoch.corrections.size();
      e.timeConversion = epoch.timeConversion != nullptr;
      e.klobuchar = epoch.klobuchar != nullptr;
      change([&](Record& r) { r.epochs.push_back(e); });
    };
    // Counts batches, not sentences: one call with three sentences adds 1.
    h.handleNmeaSentences = [this](std::vector<std::string>&&) { change([](Record& r) { ++r.nmeaBatches; }); };
    h.sendPowerMeasurementIndication = [this](std::unique_ptr<gnss::PwrMeasurement>) {
      change([](Record& r) { ++r.powerMeasurements; });
    };
    h.updateReceiverClockConversion = [this] { change([](Record& r) { ++r.clockUpdates; }); };
    return h;
  }

  // Declared first because the settings depend on it, and so destroyed last, after the members
  // that may use files below it.
  TempDirectory fRoot;
  HalSettings fSettings;
  nlohmann::json fScenario;
  int fPtyMaster = -1;
  platform::dispatch::Queue fQueue = platform::dispatch::Queue::serial("com.orvane.orbitd.gnssdeviceq");
  OrbitdEngineBuilder::ServiceMakers fMakers;
  std::shared_ptr<std::atomic<int>> fStrobes = std::make_shared<std::atomic<int>>(0);
  GnssHal::TimeTransferPulseMark fMark{5000, 7000};
  // The builder holds a reference to this logger, so it is declared before fBuilder and outlives
  // it.
  std::unique_ptr<VendorLogger> fVendorLogger;
  std::unique_ptr<OrbitdEngineBuilder> fBuilder;

  // Mutable so that the const readers can lock it.
  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  Record fRecord;
};
