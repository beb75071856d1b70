#include "fonts/glyphd/Platform/HomeScreen.h"

#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/ipc/Listener.h"
#include "platform/root/Root.h"

namespace glyphd::homescreen {

namespace t = platform::ipc::types;

uint32_t ApplicationStateMonitor::mostElevatedApplicationStateForPID(pid_t pid) const {
  if (pid <= 0) return kUnknown;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  if (ec) return kUnknown;
  std::ifstream in(platform::rootPath("/var/run/homescreen/foreground"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // Listed paths are system paths (under the root) or already absolute.
    if (exe == std::filesystem::path(line) || exe == platform::rootPath(line)) return kForegroundRunning;
  }
  return kBackgroundRunning;
}

const platform::ipc::Interface& RemoteAlertHandle::alertInterface() {
  static const platform::ipc::Interface interface = [] {
    platform::ipc::Interface i("RemoteAlertServiceProtocol");
    i.method("activateAlert:endpoint:userInfo:", {t::kString, t::kEndpoint, t::kPropertyList});
    return i;
  }();
  return interface;
}

bool RemoteAlertHandle::isAvailable(const std::string& serviceName) {
  std::filesystem::path socketPath = platform::ipc::Listener::socketPath(serviceName);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

std::shared_ptr<RemoteAlertHandle> RemoteAlertHandle::handleWithDefinition(
    RemoteAlertDefinition definition, RemoteAlertConfigurationContext configuration) {
  std::shared_ptr<RemoteAlertHandle> handle(new RemoteAlertHandle());
  handle->fDefinition = std::move(definition);
  handle->fConfiguration = std::move(configuration);
  return handle;
}

RemoteAlertHandle::~RemoteAlertHandle() { invalidate(); }

void RemoteAlertHandle::setInvalidationHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(fMutex);
  fInvalidationHandler = std::move(handler);
}

void RemoteAlertHandle::activateWithContext(const RemoteAlertActivationContext& context) {
  auto connection = platform::ipc::Connection::toService(fDefinition.serviceName);
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fConnection = connection;
    handler = fInvalidationHandler;
  }
  connection->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.glyphd.remoteAlert"));
  connection->setInvalidationHandler([handler] {
    if (handler) handler();
  });
  connection->setInterruptionHandler([handler] {
    if (handler) handler();
  });
  connection->setRemoteInterface(alertInterface());
  connection->setEventHandler([](const platform::ipc::Event&) {});
  connection->resume();
  connection->remoteObjectProxy().call(
      "activateAlert:endpoint:userInfo:",
      {platform::Value(fDefinition.viewControllerClassName), fConfiguration.xpcEndpoint,
       platform::Value(context.userInfo)});
}

void RemoteAlertHandle::invalidate() {
  std::shared_ptr<platform::ipc::Connection> connection;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    connection = std::move(fConnection);
    fInvalidationHandler = nullptr;
  }
  if (connection) connection->cancel();
}

}  // namespace glyphd::homescreen
