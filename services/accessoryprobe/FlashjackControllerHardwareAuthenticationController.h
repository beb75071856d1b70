#pragma once

#include <cstdint>
#include <memory>

#include "services/accessoryprobe/FlashjackControllerHardwareAuthenticationInputs.h"
#include "services/accessoryprobe/Plugwarden/Plugwarden.h"
#include "services/accessoryprobe/Probeweave/YKDiagnosticController.h"

// Relays a diagnostics challenge to the accessory-port controller's
// hardware authentication and reports its answer, base64-encoded, with a
// status code. start() runs the whole test synchronously on the host's
// thread; only cancel() may come from another thread.
class FlashjackControllerHardwareAuthenticationController : public probeweave::YKDiagnosticController {
 public:
  static constexpr int kPrimaryPort = 1;
  static constexpr int64_t kStatusSuccess = 0;
  static constexpr int64_t kStatusNoService = -3;
  static constexpr int64_t kStatusOpenFailed = -4;
  static constexpr int64_t kStatusEncodingFailed = -6;
  static constexpr int64_t kStatusChallengeFailed = -7;
  static constexpr int64_t kStatusCancelled = -900;

  // Option bits of issueChallenge: keep response bytes 0-7, 8-15.
  static constexpr uint32_t kKeepFirstHalf = 1;
  static constexpr uint32_t kKeepSecondHalf = 2;

  void setupWithInputs(std::shared_ptr<FlashjackControllerHardwareAuthenticationInputs> inputs,
                       const void* responder = nullptr);
  // Makes and validates the inputs, then setupWithInputs.
  bool setupWithParameters(const platform::Dictionary& parameters) override;
  void start() override;

  int64_t connect(plugwarden::Connection* connection);
  void disconnect(plugwarden::Connection* connection);
  int64_t issueChallenge(const platform::Bytes& challenge, int32_t keyIndex, platform::Bytes* response,
                         uint32_t options, plugwarden::Connection connection);
  static int64_t base64EncodeData(const platform::Bytes& data, std::string* result);
  static bool isPortwell();

 private:
  std::shared_ptr<FlashjackControllerHardwareAuthenticationInputs> fInputs;
};
