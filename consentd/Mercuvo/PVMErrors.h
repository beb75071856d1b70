#pragma once

#include <cstdint>

namespace consentd {

// Codes of the media-services framework's errors (domain kMercuvoErrorDomain).
enum PVMErrorCode : int64_t {
  kPVMErrorUnknown = 1,
  kPVMErrorTimedOut = 2,
  kPVMErrorNetwork = 3,          // the transfer failed (connection, TLS, time limit)
  kPVMErrorHTTPStatus = 4,       // the server answered with a status outside 200-299
  kPVMErrorBagUnavailable = 10,  // the bag document cannot be read
  kPVMErrorBagKeyNotRegistered = 11,
  kPVMErrorBagKeyMissing = 12,
  kPVMErrorBagValueType = 13,
  kPVMErrorInsecureURL = 20,     // credentials over anything but https
  kPVMErrorHostNotAllowed = 21,  // credentials to a host the bag does not allow
  kPVMErrorUIAgentUnavailable = 30,
  kPVMErrorUIAgentRefused = 31,
  kPVMErrorUIAgentUntrusted = 32,  // the process serving the agent's name is not entitled
};

}  // namespace consentd
