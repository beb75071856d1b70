#include "services/accessoryprobe/Plugwarden/Plugwarden.h"

#include <cstdio>
#include <mutex>

namespace plugwarden {

namespace {
std::mutex gMutex;
std::shared_ptr<Backend> gBackend;

std::shared_ptr<Backend> backend() {
  std::lock_guard lock(gMutex);
  return gBackend;
}
}  // namespace

void setBackend(std::shared_ptr<Backend> b) {
  std::lock_guard lock(gMutex);
  gBackend = std::move(b);
}

std::string resultString(Result result) {
  switch (result) {
    case kResultSuccess: return "success";
    case kResultError: return "general error";
    case kResultNotPermitted: return "not permitted";
    case kResultNoDevice: return "no such device";
    case kResultBadArgument: return "invalid argument";
  }
  char text[64];
  std::snprintf(text, sizeof text, "unknown error %d", static_cast<int>(result));
  return text;
}

}  // namespace plugwarden

using namespace plugwarden;

Service PlugwardenGetServiceWithPrimaryPort(int port) {
  auto b = backend();
  return b ? b->serviceWithPrimaryPort(port) : 0;
}

Result PlugwardenServiceOpen(Service service, uint32_t type, plugwarden::Connection* connection) {
  auto b = backend();
  if (!b || service == 0 || !connection) return kResultBadArgument;
  return b->open(service, type, connection);
}

void PlugwardenServiceClose(plugwarden::Connection connection) {
  if (auto b = backend(); b && connection) b->close(connection);
}

void PlugwardenObjectRelease(Service service) {
  if (auto b = backend(); b && service) b->release(service);
}

Result PlugwardenChallengeCryptoDock(plugwarden::Connection connection, int keyIndex, const uint8_t* challenge,
                                     size_t challengeLength, uint8_t* response, size_t responseLength,
                                     uint32_t* output) {
  auto b = backend();
  if (!b || connection == 0) return kResultBadArgument;
  return b->challengeCryptoDock(connection, keyIndex, challenge, challengeLength, response, responseLength, output);
}
