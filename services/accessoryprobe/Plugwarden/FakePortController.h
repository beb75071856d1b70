#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "services/accessoryprobe/Plugwarden/Plugwarden.h"

namespace plugwarden {

// A port controller for tests and the demo: answers a challenge with the
// first 16 bytes of HMAC-SHA256 over the challenge bytes, keyed by the key
// index's key. Thread-safe.
class FakePortController : public Backend {
 public:
  struct Options {
    bool present = true;                    // a controller on primary port 1
    Result openResult = kResultSuccess;
    Result challengeResult = kResultSuccess;
    std::function<void()> duringChallenge;  // runs inside the challenge call
  };

  explicit FakePortController(Options options) : fOptions(std::move(options)) {}

  // The key of a key index (0 or 1), 32 bytes.
  static std::vector<uint8_t> key(int keyIndex);
  // What the controller answers to a challenge (16 bytes).
  static std::vector<uint8_t> expectedResponse(int keyIndex, const std::vector<uint8_t>& challenge);

  Service serviceWithPrimaryPort(int port) override;
  Result open(Service service, uint32_t type, Connection* connection) override;
  void close(Connection connection) override;
  void release(Service service) override;
  Result challengeCryptoDock(Connection connection, int keyIndex, const uint8_t* challenge, size_t challengeLength,
                             uint8_t* response, size_t responseLength, uint32_t* output) override;

  // The bytes of each challenge received, and how many connections and
  // service handles are still open.
  std::vector<std::vector<uint8_t>> challenges() const;
  int openConnections() const;
  int heldServices() const;

 private:
  Options fOptions;
  mutable std::mutex fMutex;
  std::vector<std::vector<uint8_t>> fChallenges;
  int fOpenConnections = 0;
  int fHeldServices = 0;
  Connection fNextConnection = 100;
};

}  // namespace plugwarden
