#pragma once

#include <string>

#include "OrbitdProtocol.pb.h"
#include "orbitd/Sources/HAL/GnssResult.h"

// Text names of protocol and result values for log lines. Any thread.
namespace orbitd::util {

// The name of the request type in the protocol ("START", "SET_SUPL_WLAN_MEAS"),
// "PROTO_DEFAULT" for 0, "unknown_<value>" for values the protocol lacks.
std::string stringify(proto::orbitd::Request_Type type);
// The indication type's log name ("PVTM", "DECODED_EE", "BB_RESET"),
// "PROTO_DEFAULT" for 0, "unknown_<value>" for values the protocol lacks.
std::string stringify(proto::orbitd::Indication_Type type);
// A short name of the request type ("INJECT_TIME", "SUPL_INIT") where it has
// one, else stringify(type).
std::string shorthandStringify(proto::orbitd::Request_Type type);

}  // namespace orbitd::util

namespace gnss {

// "kSuccess" ... "kCompletedWithFailure"; "unknown <value>" otherwise.
std::string stringify(Result result);

}  // namespace gnss
