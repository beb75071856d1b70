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
    case kResultSuccess: return "(os/kern) successful";
    case kResultError: return "(drv/common) general error";
    case kResultNotPermitted: return "(drv/common) not permitted";
    case kResultNoDevice: return "(drv/common) no such device";
    case kResultBadArgument: return "(drv/common) invalid argument";
  }
  char text[64];
  std::snprintf(text, sizeof text, "(drv/common) unknown error 0x%x", static_cast<unsigned>(result));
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
