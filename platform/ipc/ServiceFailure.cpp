#include "platform/ipc/ServiceFailure.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/ipc/Descriptor.h"
#include "platform/ipc/Event.h"
#include "platform/ipc/Listener.h"

namespace platform::ipc {
namespace {

// Why a connect to `path` fails now, in the layer's words; empty when it
// connects.
std::string connectFailure(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return "socket path too long: " + path;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::string("socket: ") + std::strerror(errno);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN ||
      errno == EINPROGRESS)
    return {};
  return "no such service (" + std::string(std::strerror(errno)) + ")";
}

}  // namespace

std::string describeServiceFailure(std::string_view serviceName, std::string_view reason) {
  const std::string path = Listener::socketPath(serviceName).string();
  // "connection invalid: connection invalid" says no more than its cause:
  // the error names are dropped, the cause kept, and a reason without one
  // gets the socket's.
  std::string why(reason);
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (ConnectionError error : {ConnectionError::Invalid, ConnectionError::Interrupted}) {
      const std::string name = connectionErrorName(error);
      if (why == name) {
        why.clear();
      } else if (why.rfind(name + ": ", 0) == 0) {
        why.erase(0, name.size() + 2);
        stripped = true;
      }
    }
  }
  if (why.empty()) {
    why = connectFailure(path);
    if (why.empty()) why = "the connection ended";
  }
  std::string text = "cannot reach " + std::string(serviceName) + " at " + path + ": " + why;
  struct stat info {};
  const char* root = std::getenv("LUMARO_ROOT");
  const std::string rootText =
      root != nullptr && *root != '\0' ? "LUMARO_ROOT is " + std::string(root) : "LUMARO_ROOT is not set";
  if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
    text += "\nno socket is there: start the service first, or set LUMARO_ROOT to the system root it runs in (" +
            rootText + ")";
  } else if (why.find("(" + std::string(std::strerror(ECONNREFUSED)) + ")") != std::string::npos) {
    text += "\nthe socket is there but nothing listens on it: the service has ended; start it again (" + rootText +
            ")";
  }
  return text;
}

bool isConnectionFailure(const Error& error) {
  return error.domain == kErrorDomain &&
         (error.code == kErrorConnectionInvalid || error.code == kErrorConnectionInterrupted);
}

}  // namespace platform::ipc
