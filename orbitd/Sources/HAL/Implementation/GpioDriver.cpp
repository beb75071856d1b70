#include "orbitd/Sources/HAL/Implementation/GpioDriver.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/clock/Clock.h"
#include "platform/root/Root.h"

namespace GnssHal {
namespace {

// Where a system root (a test's or the demo's) declares a control driver.
constexpr const char* kStandInDriverNode = "/dev/gnss-control";

// The control driver of a system root that declares one: every connect
// finds it, level changes are accepted, and a time-mark strobe returns the
// absolute-clock ticks read just before and just after a short pulse. It
// sends no notifications.
class StandInGpioDriver final : public GpioDriver {
 public:
  Connection connect(const std::string&) override {
    Connection connection;
    connection.service = 1;
    connection.handle = 1;
    return connection;
  }
  void disconnect(const Connection&) override {}
  int32_t callScalar(const Connection&, uint32_t selector, const std::vector<uint64_t>&, uint32_t outputCapacity,
                     std::vector<uint64_t>& outputs) override {
    outputs.clear();
    if (selector == kTimeMarkSelector && outputCapacity >= 2) {
      const uint64_t before = platform::clock::absoluteTicks();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      outputs = {before, platform::clock::absoluteTicks()};
    }
    return 0;
  }
  Subscription subscribe(uint64_t, InterruptHandler) override { return {}; }

 private:
  static constexpr uint32_t kTimeMarkSelector = 5;
};

// No GNSS control driver exists on this system.
class AbsentGpioDriver final : public GpioDriver {
 public:
  Connection connect(const std::string&) override {
    Connection connection;
    connection.failure = ConnectFailure::kNoService;
    return connection;
  }
  void disconnect(const Connection&) override {}
  int32_t callScalar(const Connection&, uint32_t, const std::vector<uint64_t>&, uint32_t,
                     std::vector<uint64_t>&) override {
    return -1;
  }
  Subscription subscribe(uint64_t, InterruptHandler) override {
    return {SubscribeFailure::kNoNotificationPort, 0};
  }
};

}  // namespace

std::shared_ptr<GpioDriver> GpioDriver::system() {
  static const std::shared_ptr<GpioDriver> driver = [] () -> std::shared_ptr<GpioDriver> {
    std::error_code error;
    if (std::filesystem::exists(platform::rootPath(kStandInDriverNode), error))
      return std::make_shared<StandInGpioDriver>();
    return std::make_shared<AbsentGpioDriver>();
  }();
  return driver;
}

}  // namespace GnssHal
