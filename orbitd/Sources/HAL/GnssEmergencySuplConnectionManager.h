#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gnss::Emergency::Supl {

// The engine's connection to a SUPL location server. Return codes: -2 done,
// -3 failure, -4 bad input, -5 TLS trust failure; read, write and socketFd
// give a non-negative count or handle on success. The engine calls every
// operation from its own threads. The order of the virtual operations (the
// destructor last) is part of the contract with the engine libraries.
class ConnectionManager {
 public:
  virtual int32_t connect(const std::string& serverName, int port) = 0;
  virtual int32_t read(std::vector<uint8_t>& out) = 0;
  virtual int32_t write(const std::vector<uint8_t>& data) = 0;
  virtual int32_t close() = 0;
  virtual int32_t socketFd() = 0;
  virtual ~ConnectionManager() = default;

  static constexpr int32_t kDone = -2;
  static constexpr int32_t kFailure = -3;
  static constexpr int32_t kBadInput = -4;
  static constexpr int32_t kTrustFailure = -5;
};

}  // namespace gnss::Emergency::Supl
