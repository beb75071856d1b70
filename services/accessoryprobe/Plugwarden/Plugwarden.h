#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The accessory-port manager's functions, as this system's seam: the
// service of a port's controller, a user-client connection to it, and the
// controller's hardware-authentication challenge. The calls go to the
// installed back end; without one there is no controller (a device without
// an accessory port). Install the back end before any test runs and remove
// it after; the calls themselves are safe from any thread.
namespace plugwarden {

using Service = uint32_t;     // 0 = none
using Connection = uint32_t;  // 0 = none
using Result = int32_t;       // 0 = success

inline constexpr Result kResultSuccess = 0;
inline constexpr Result kResultError = 1;         // general error
inline constexpr Result kResultNotPermitted = 2;  // access refused
inline constexpr Result kResultNoDevice = 3;      // no such device
inline constexpr Result kResultBadArgument = 4;   // invalid argument

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Service serviceWithPrimaryPort(int port) = 0;
  virtual Result open(Service service, uint32_t type, Connection* connection) = 0;
  virtual void close(Connection connection) = 0;
  virtual void release(Service service) = 0;
  virtual Result challengeCryptoDock(Connection connection, int keyIndex, const uint8_t* challenge,
                                     size_t challengeLength, uint8_t* response, size_t responseLength,
                                     uint32_t* output) = 0;
};

// Installs the back end (nullptr: none).
void setBackend(std::shared_ptr<Backend> backend);

// The system's text for a result code.
std::string resultString(Result result);

}  // namespace plugwarden

plugwarden::Service PlugwardenGetServiceWithPrimaryPort(int port);
plugwarden::Result PlugwardenServiceOpen(plugwarden::Service service, uint32_t type,
                                         plugwarden::Connection* connection);
void PlugwardenServiceClose(plugwarden::Connection connection);
void PlugwardenObjectRelease(plugwarden::Service service);
plugwarden::Result PlugwardenChallengeCryptoDock(plugwarden::Connection connection, int keyIndex,
                                                 const uint8_t* challenge, size_t challengeLength, uint8_t* response,
                                                 size_t responseLength, uint32_t* output);
