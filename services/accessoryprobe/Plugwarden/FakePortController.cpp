#include "services/accessoryprobe/Plugwarden/FakePortController.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>

namespace plugwarden {

namespace {
constexpr Service kControllerService = 7;
}

std::vector<uint8_t> FakePortController::key(int keyIndex) {
  std::vector<uint8_t> k(32);
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(0x40 + keyIndex * 0x20 + i);
  return k;
}

std::vector<uint8_t> FakePortController::expectedResponse(int keyIndex, const std::vector<uint8_t>& challenge) {
  auto k = key(keyIndex);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), k.data(), static_cast<int>(k.size()), challenge.data(), challenge.size(), mac, &length);
  return std::vector<uint8_t>(mac, mac + 16);
}

Service FakePortController::serviceWithPrimaryPort(int port) {
  std::lock_guard lock(fMutex);
  if (!fOptions.present || port != 1) return 0;
  ++fHeldServices;
  return kControllerService;
}

Result FakePortController::open(Service service, uint32_t type, Connection* connection) {
  std::lock_guard lock(fMutex);
  if (service != kControllerService || type != 0) return kResultBadArgument;
  if (fOptions.openResult != kResultSuccess) return fOptions.openResult;
  ++fOpenConnections;
  *connection = fNextConnection++;
  return kResultSuccess;
}

void FakePortController::close(Connection) {
  std::lock_guard lock(fMutex);
  --fOpenConnections;
}

void FakePortController::release(Service) {
  std::lock_guard lock(fMutex);
  --fHeldServices;
}

Result FakePortController::challengeCryptoDock(Connection, int keyIndex, const uint8_t* challenge,
                                               size_t challengeLength, uint8_t* response, size_t responseLength,
                                               uint32_t* output) {
  std::vector<uint8_t> bytes(challenge, challenge + challengeLength);
  {
    std::lock_guard lock(fMutex);
    fChallenges.push_back(bytes);
  }
  if (fOptions.duringChallenge) fOptions.duringChallenge();
  if (fOptions.challengeResult != kResultSuccess) return fOptions.challengeResult;
  if (keyIndex < 0 || keyIndex > 1 || responseLength < 16) return kResultBadArgument;
  auto answer = expectedResponse(keyIndex, bytes);
  std::memcpy(response, answer.data(), 16);
  if (output) *output = 16;
  return kResultSuccess;
}

std::vector<std::vector<uint8_t>> FakePortController::challenges() const {
  std::lock_guard lock(fMutex);
  return fChallenges;
}
int FakePortController::openConnections() const {
  std::lock_guard lock(fMutex);
  return fOpenConnections;
}
int FakePortController::heldServices() const {
  std::lock_guard lock(fMutex);
  return fHeldServices;
}

}  // namespace plugwarden
