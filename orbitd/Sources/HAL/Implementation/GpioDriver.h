#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GnssHal {

// The GNSS control driver as the GPIO back end uses it: find the driver
// service by class name and open a user-client connection, call scalar
// methods by selector, subscribe to the driver's interrupt notifications.
//
// Implementations: every operation may be called from any thread.
class GpioDriver {
 public:
  // The step of a connect that failed.
  enum class ConnectFailure {
    kNone,
    kMainPort,          // the driver registry cannot be reached
    kServiceMatching,   // no matching description for the class name
    kMatchingServices,  // the lookup of matching services failed
    kNoService,         // no service of the class
    kOpen,              // the service refused a connection
  };
  struct Connection {
    ConnectFailure failure = ConnectFailure::kNone;
    int32_t code = 0;      // the registry's error code of the failed step
    uint64_t service = 0;  // the service handle (set once it was found)
    uint64_t handle = 0;   // the connection handle (set on success)
    bool ok() const { return failure == ConnectFailure::kNone; }
  };
  // A general-interest notification of the service: message type and
  // argument.
  using InterruptHandler = std::function<void(uint32_t type, uint64_t argument)>;
  enum class SubscribeFailure { kNone, kNoNotificationPort, kRegister };
  struct Subscription {
    SubscribeFailure failure = SubscribeFailure::kNone;
    int32_t code = 0;
  };

  virtual ~GpioDriver() = default;

  // Finds the first service of `className` and opens a user-client
  // connection of type 0 to it.
  virtual Connection connect(const std::string& className) = 0;
  virtual void disconnect(const Connection& connection) = 0;
  // Calls scalar method `selector` with `inputs`, expecting up to
  // `outputCapacity` outputs, which replace `outputs`. Returns the driver's
  // return code, 0 on success.
  virtual int32_t callScalar(const Connection& connection, uint32_t selector, const std::vector<uint64_t>& inputs,
                             uint32_t outputCapacity, std::vector<uint64_t>& outputs) = 0;
  // Delivers the service's notifications to `handler` (on the driver's
  // threads) until the process ends.
  virtual Subscription subscribe(uint64_t service, InterruptHandler handler) = 0;

  // The platform's control driver. This system has none: every connect
  // finds no service, unless the system root holds "/dev/gnss-control"
  // (tests, the demo), which stands in for a driver that answers every
  // call and times its strobes on the absolute clock. Never null.
  static std::shared_ptr<GpioDriver> system();
};

}  // namespace GnssHal
