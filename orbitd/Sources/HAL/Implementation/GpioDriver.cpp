#include "orbitd/Sources/HAL/Implementation/GpioDriver.h"

namespace GnssHal {
namespace {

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
  static const std::shared_ptr<GpioDriver> driver = std::make_shared<AbsentGpioDriver>();
  return driver;
}

}  // namespace GnssHal
