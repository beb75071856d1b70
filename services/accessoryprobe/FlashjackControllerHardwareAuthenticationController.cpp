#include "services/accessoryprobe/FlashjackControllerHardwareAuthenticationController.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Text.h"
#include "services/accessoryprobe/Log.h"
#include "services/accessoryprobe/WVComponentUtil.h"

using accessoryprobe::testLog;

namespace {
constexpr size_t kChallengeBufferSize = 15;
constexpr size_t kPortwellChallengeSize = 8;
constexpr size_t kResponseSize = 16;
}  // namespace

void FlashjackControllerHardwareAuthenticationController::setupWithInputs(
    std::shared_ptr<FlashjackControllerHardwareAuthenticationInputs> inputs, const void*) {
  fInputs = std::move(inputs);
}

bool FlashjackControllerHardwareAuthenticationController::setupWithParameters(const platform::Dictionary& parameters) {
  auto inputs = std::make_shared<FlashjackControllerHardwareAuthenticationInputs>();
  if (!inputs->validateAndInitializeParameters(parameters)) return false;
  setupWithInputs(std::move(inputs));
  return true;
}

void FlashjackControllerHardwareAuthenticationController::start() {
  plugwarden::Connection connection = 0;
  int64_t status = connect(&connection);
  if (status != 0) {
    disconnect(&connection);
    if (isCancelled()) status = kStatusCancelled;
  } else {
    platform::Bytes response;
    platform::Bytes challenge = fInputs ? fInputs->challenge() : platform::Bytes{};
    int32_t keyIndex = fInputs ? fInputs->keyIndex() : 0;
    status = issueChallenge(challenge, keyIndex, &response, kKeepFirstHalf, connection);
    disconnect(&connection);
    if (status != 0) {
      if (isCancelled()) status = kStatusCancelled;
    } else if (isCancelled()) {
      status = kStatusCancelled;
    } else {
      std::string text;
      status = base64EncodeData(response, &text);
      if (status == 0) result().data = platform::Dictionary{{"response", text}};
    }
  }
  result().statusCode = status;
  setFinished(true);
}

int64_t FlashjackControllerHardwareAuthenticationController::connect(plugwarden::Connection* connection) {
  plugwarden::Service service = PlugwardenGetServiceWithPrimaryPort(kPrimaryPort);
  if (service == 0) {
    testLog().error("could not find Plugwarden service for port %d\n", kPrimaryPort);
    return kStatusNoService;
  }
  plugwarden::Connection opened = 0;
  plugwarden::Result result = PlugwardenServiceOpen(service, 0, &opened);
  if (result != plugwarden::kResultSuccess) {
    testLog().error("could not open Plugwarden service: %s\n", plugwarden::resultString(result).c_str());
    PlugwardenObjectRelease(service);
    return kStatusOpenFailed;
  }
  PlugwardenObjectRelease(service);
  *connection = opened;
  return 0;
}

void FlashjackControllerHardwareAuthenticationController::disconnect(plugwarden::Connection* connection) {
  if (connection && *connection != 0) {
    PlugwardenServiceClose(*connection);
    *connection = 0;
  }
}

int64_t FlashjackControllerHardwareAuthenticationController::issueChallenge(const platform::Bytes& challenge,
                                                                           int32_t keyIndex,
                                                                           platform::Bytes* response,
                                                                           uint32_t options,
                                                                           plugwarden::Connection connection) {
  size_t length = isPortwell() ? kPortwellChallengeSize : kChallengeBufferSize;
  uint8_t buffer[kChallengeBufferSize] = {};
  // An empty challenge (or none: a controller set up without inputs) is
  // relayed as zeros; its data pointer may be null, so copy only bytes there are.
  const size_t copied = std::min({challenge.size(), length, kChallengeBufferSize});
  if (copied > 0) std::memcpy(buffer, challenge.data(), copied);
  uint8_t answer[kResponseSize] = {};
  uint32_t unused = 0;
  plugwarden::Result result =
      PlugwardenChallengeCryptoDock(connection, keyIndex, buffer, length, answer, kResponseSize, &unused);
  int64_t status = 0;
  if (result != plugwarden::kResultSuccess) {
    testLog().notice("Challenge encountered an error: %s", plugwarden::resultString(result).c_str());
    status = kStatusChallengeFailed;
  }
  platform::Bytes out;
  if (options & kKeepFirstHalf) out.insert(out.end(), answer, answer + 8);
  if (options & kKeepSecondHalf) out.insert(out.end(), answer + 8, answer + 16);
  if (response) *response = std::move(out);
  return status;
}

int64_t FlashjackControllerHardwareAuthenticationController::base64EncodeData(const platform::Bytes& data,
                                                                             std::string* result) {
  std::string text = platform::encodeBase64(data);
  if (text.empty()) return kStatusEncodingFailed;
  if (result) *result = std::move(text);
  return 0;
}

bool FlashjackControllerHardwareAuthenticationController::isPortwell() {
  return WVComponentUtil::DrvRegistryNameExists("portwell");
}
