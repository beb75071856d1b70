#include "fonts/glyphd/Platform/HomeScreen.h"

#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "fonts/glyphd/Platform/FileEventStream.h"
#include "platform/apprecords/ApplicationProxy.h"
#include "platform/ipc/Listener.h"
#include "platform/root/Root.h"

namespace glyphd::homescreen {

namespace t = platform::ipc::types;

std::optional<std::string> frontmostApplication() {
  std::ifstream in(platform::rootPath(kForegroundFile));
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) return line;
  return std::nullopt;
}

ApplicationStateMonitor::~ApplicationStateMonitor() { invalidate(); }

void ApplicationStateMonitor::setHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(fMutex);
  if (!fSlot) fSlot = std::make_shared<HandlerSlot>();
  {
    std::lock_guard<std::mutex> slotLock(fSlot->mutex);
    fSlot->handler = std::move(handler);
  }
  if (fStream) return;
  std::weak_ptr<HandlerSlot> weak = fSlot;
  fStream = std::make_shared<fileevents::FileEventStream>(
      platform::rootPath(kForegroundFile).parent_path().string(), 0.05,
      platform::dispatch::Queue::serial("com.orvane.homescreen.applicationStateMonitor"),
      [weak](const std::vector<std::string>&) {
        auto slot = weak.lock();
        if (!slot) return;
        std::function<void()> h;
        {
          std::lock_guard<std::mutex> slotLock(slot->mutex);
          h = slot->handler;
        }
        if (h) h();
      });
  if (!fStream->start()) fStream.reset();
}

void ApplicationStateMonitor::invalidate() {
  std::shared_ptr<fileevents::FileEventStream> stream;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    stream = std::move(fStream);
    if (fSlot) {
      std::lock_guard<std::mutex> slotLock(fSlot->mutex);
      fSlot->handler = nullptr;
    }
    fSlot.reset();
  }
  if (stream) stream->stop();
}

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
      {platform::Value(fDefinition.viewControllerClassName), fConfiguration.replyEndpoint,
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

std::optional<std::string> localizedNameForApplication(const std::string& bundleIdentifier) {
  auto app = platform::apps::ApplicationProxy::applicationProxyForIdentifier(bundleIdentifier);
  if (!app) return std::nullopt;
  auto info = app->infoDictionary();
  if (!info) return std::nullopt;
  for (const char* key : {"ZBBundleDisplayName", "ZBBundleName"})
    if (const platform::Value* name = info->find(key); name && name->isString() && !name->stringValue().empty())
      return name->stringValue();
  return std::nullopt;
}

const platform::ipc::Interface& SystemAlert::alertServiceInterface() {
  static const platform::ipc::Interface interface = [] {
    platform::ipc::Interface i("SystemAlertServiceProtocol");
    i.method("presentAlert:reply:", {t::kDictionary | t::kPropertyList}, {t::kInt | t::kUInt});
    return i;
  }();
  return interface;
}

std::unique_ptr<SystemAlert> SystemAlert::create(Options options) {
  if (!RemoteAlertHandle::isAvailable(kServiceName)) return nullptr;
  return std::unique_ptr<SystemAlert>(new SystemAlert(std::move(options)));
}

std::optional<uint32_t> SystemAlert::receiveResponse() {
  auto connection = platform::ipc::Connection::toService(kServiceName);
  connection->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.homescreen.systemAlert.client"));
  connection->setRemoteInterface(alertServiceInterface());
  connection->setEventHandler([](const platform::ipc::Event&) {});
  connection->resume();
  platform::Dictionary alert{{"level", platform::Value(uint64_t(fOptions.level))},
                             {"timeout", platform::Value(fOptions.timeout)},
                             {"header", platform::Value(fOptions.header)},
                             {"message", platform::Value(fOptions.message)},
                             {"defaultButton", platform::Value(fOptions.defaultButton)},
                             {"alternateButton", platform::Value(fOptions.alternateButton)}};
  std::optional<uint32_t> response;
  connection->synchronousRemoteObjectProxy().call(
      "presentAlert:reply:", {platform::Value(std::move(alert))}, [&response](const platform::ipc::Arguments& args) {
        if (!args.empty() && args[0].value().isNumber()) response = uint32_t(args[0].value().uint64Value());
      });
  connection->cancel();
  return response;
}

const platform::ipc::Interface& workspaceServiceInterface() {
  static const platform::ipc::Interface interface = [] {
    platform::ipc::Interface i("WorkspaceServiceProtocol");
    i.method("openURL:options:reply:", {t::kString, t::kDictionary | t::kPropertyList}, {t::kBool});
    return i;
  }();
  return interface;
}

bool openURL(const std::string& url, const platform::Dictionary& options, std::string* error) {
  if (!RemoteAlertHandle::isAvailable(kWorkspaceServiceName)) {
    if (error) *error = "the workspace service is not running";
    return false;
  }
  auto connection = platform::ipc::Connection::toService(kWorkspaceServiceName);
  connection->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.homescreen.workspace.client"));
  connection->setRemoteInterface(workspaceServiceInterface());
  connection->setEventHandler([](const platform::ipc::Event&) {});
  connection->resume();
  bool opened = false;
  std::string failure = "no answer from the workspace service";
  connection
      ->synchronousRemoteObjectProxy([&failure](const platform::ipc::Error& e) { failure = e.description; })
      .call("openURL:options:reply:", {platform::Value(url), platform::Value(options)},
            [&](const platform::ipc::Arguments& args) {
              opened = !args.empty() && args[0].value().boolValue();
              if (!opened) failure = "refused by the workspace service";
            });
  connection->cancel();
  if (!opened && error) *error = failure;
  return opened;
}

}  // namespace glyphd::homescreen
