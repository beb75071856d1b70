#pragma once

#include <string>
#include <string_view>

#include "platform/ipc/Error.h"

namespace platform::ipc {

// What a client tells its user when a named service cannot be reached: the
// layer's reason with the socket path it tried,
//   "cannot reach com.orvane.glyphd at <root>/var/run/lumaro/ipc/com.orvane.glyphd:
//    no such service (No such file or directory)"
// and, when no socket is at that path, a second line saying to start the
// service or to set LUMARO_ROOT to the root it runs in (when a socket is
// there that nobody listens on, that the service has ended). `reason` is what the
// layer reported (an error event's detail, a proxy error's description);
// when it names no cause, as "connection invalid" after the connection had
// already failed, the socket is tried once more for the cause.
std::string describeServiceFailure(std::string_view serviceName, std::string_view reason);

// True when a remote-object call failed because the connection did (the
// service is missing, went away or dropped the connection), not because the
// service refused or answered badly.
bool isConnectionFailure(const Error& error);

}  // namespace platform::ipc
