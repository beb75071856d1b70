/*
 * Serves compile, sandbox-token and ping requests from client connections, with their events
 * handled on one serial queue. A token request fills the connection's extension container, which
 * lives until the connection becomes invalid. A compile checks the requested plug-in, installs a
 * hang handler, arms the timer and calls the compiler synchronously on that queue. The compiler's
 * callback and the hang handler share one PendingReply, whose mutex decides which of them answers.
 * A hang ends the whole process after its reply has had time to leave.
 */
#include "services/shaderbuildd/ShaderService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/core/TrustedFile.h"
#include "platform/log/Log.h"
#include "platform/root/Root.h"
#include "services/shaderbuildd/Platform/ProcessSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::ipc::Connection;
using platform::ipc::Message;

const platform::log::Handle& defaultLog() { return platform::log::handle("", ""); }

// The one reply of a compile: sent by the compiler's callback or by the
// hang handler, whichever comes first; never both. Any thread.
class PendingReply {
 public:
  PendingReply(std::shared_ptr<Connection> connection, std::optional<Message> reply)
      : fConnection(std::move(connection)), fReply(std::move(reply)) {}

  bool send(uint64_t error, const void* bytes, uint64_t length, const char* message) {
    std::lock_guard lock(fMutex);
    return sendLocked(error, bytes, length, message);
  }

  // Marks the compile as returned; the hang handler then does nothing.
  void finishCompile() {
    // Takes the same mutex as claimHang, so either the compile counts as returned or the hang is
    // claimed first.
    std::lock_guard lock(fMutex);
    fCompileDone = true;
  }

  // For the hang handler: false when the compile already returned.
  bool claimHang() {
    std::lock_guard lock(fMutex);
    if (fCompileDone) return false;
    sendLocked(ShaderService::kErrorHang, nullptr, 0, "Compiler service hung");
    return true;
  }

  const std::shared_ptr<Connection>& connection() const { return fConnection; }

  // Matches the framework's C callback type; the context is a raw pointer, so the caller must keep
  // the PendingReply alive until the compile returns.
  static void callback(void* context, uint32_t error, const void* bytes, uint64_t length, const char* message) {
    static_cast<PendingReply*>(context)->send(error, bytes, length, message);
  }

 private:
  bool sendLocked(uint64_t error, const void* bytes, uint64_t length, const char* message) {
    if (fSent || !fReply) return false;  // a request without a reply gets nothing
    fSent = true;
    Message reply = *fReply;
    reply.set("error", platform::Value(error));
    if (error == 0) {
      reply.setData("reply", std::string_view(static_cast<const char*>(bytes), bytes ? length : 0));
    } else if (message) {
      reply.set("errorMessage", platform::Value(message));
    }
    fConnection->send(std::move(reply));
    return true;
  }

  std::mutex fMutex;
  std::shared_ptr<Connection> fConnection;
  std::optional<Message> fReply;
  bool fSent = false;
  bool fCompileDone = false;
};

// The reply must be on its way before the process ends.
void drain(const Connection& connection) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (connection.outgoingBytes() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// An empty result means no problem was found. The owner must be root or the platform's trusted
// owner; mode 0755 passes, while 0775 is refused for its group write bit.
std::string trustProblemOfFolder(const fs::path& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return folder.string() + " is not a folder";
  if (st.st_uid != 0 && st.st_uid != platform::trustedOwner()) return folder.string() + " has an untrusted owner";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return folder.string() + " is writable by group or others";
  return "";
}

}  // namespace

ShaderService::ShaderService() : fQueue(platform::dispatch::Queue::serial("com.orvane.shaderbuildd")) {}

std::shared_ptr<ShaderService> ShaderService::create() { return std::shared_ptr<ShaderService>(new ShaderService()); }

// Only a positive number gives a timeout: "30" gives 30 seconds, while "0", "-5" or "abc" gives 0,
// which makes handleCompile run without the timer.
std::pair<uint64_t, int> ShaderService::timeoutFromEnvironment() {
  const char* text = std::getenv(kHangTimerVariable);
  if (!text) return {kDefaultTimeoutSeconds, HangTimer::kDefault};
  long long value = std::strtoll(text, nullptr, 10);
  return {value > 0 ? static_cast<uint64_t>(value) : 0, HangTimer::kEnvironmentVariable};
}

// Returns the resolved path, or nothing with the reason in why, which may be null. Both paths are
// made canonical first, so links and ".." are resolved before they are compared.
std::optional<std::string> ShaderService::allowedPluginPath(const std::string& path, std::string* why) {
  std::error_code ec;
  fs::path folder = fs::canonical(platform::rootPath(kPluginDirectory), ec);
  if (ec) {
    if (why) *why = "no plug-in folder";
    return std::nullopt;
  }
  fs::path file = fs::canonical(path, ec);
  // Compares whole path components, not text: for the folder /a/plug, /a/plug/x passes, but
  // /a/plugins/x does not. The folder itself is refused too, as no component is left over.
  auto inside = [&] {
    auto f = folder.begin(), p = file.begin();
    for (; f != folder.end(); ++f, ++p)
      if (p == file.end() || *f != *p) return false;
    return p != file.end();
  };
  if (ec || !inside()) {
    if (why) *why = "outside the plug-in folder";
    return std::nullopt;
  }
  // Checks each folder from the file's parent up to the plug-in folder, both included. The loop
  // ends because inside() has already shown that the plug-in folder is an ancestor.
  for (fs::path dir = file.parent_path();; dir = dir.parent_path()) {
    std::string problem = trustProblemOfFolder(dir);
    if (!problem.empty()) {
      if (why) *why = problem;
      return std::nullopt;
    }
    if (dir == folder) break;
  }
  // The path is already resolved, so O_NOFOLLOW fails only if its last component has since become
  // a link. The check that follows works on the open descriptor, not on the name.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = "cannot be opened";
    return std::nullopt;
  }
  std::string problem = platform::trustProblem(fd);
  ::close(fd);
  if (!problem.empty()) {
    if (why) *why = problem;
    return std::nullopt;
  }
  return file.string();
}

void ShaderService::handleNewConnection(const std::shared_ptr<Connection>& connection) {
  // The handler is stored in the connection, so a strong reference to it would form a cycle and
  // keep it alive. The raw key is used only to look up the map entry and is not dereferenced.
  std::weak_ptr<Connection> weak = connection;
  std::weak_ptr<ShaderService> service = weak_from_this();
  const Connection* key = connection.get();
  connection->setTargetQueue(fQueue);
  connection->setEventHandler([service, weak, key](const platform::ipc::Event& event) {
    auto self = service.lock();
    if (!self) return;
    if (event.isError()) {
      // The connection's extensions end with it.
      if (event.isError(platform::ipc::ConnectionError::Invalid)) self->fExtensions.erase(key);
      return;
    }
    auto connection = weak.lock();
    if (connection && event.isMessage()) self->handleMessage(connection, event.message);
  });
  // Resumed last, once the queue and the handler are set, so that events find both in place.
  connection->resume();
}

void ShaderService::handleMessage(const std::shared_ptr<Connection>& connection, const Message& message) {
  const uint32_t type = static_cast<uint32_t>(message.uint64("requestType"));
  if (type == kRequestSandboxTokens) return handleSandboxTokens(connection, message);
  if (type == kRequestPing) {
    if (auto reply = message.createReply()) connection->send(std::move(*reply));
    return;
  }
  // Any type other than the two above is passed on to the compiler as it stands.
  handleCompile(connection, message, type);
}

void ShaderService::handleSandboxTokens(const std::shared_ptr<Connection>& connection, const Message& message) {
  auto reply = message.createReply();
  auto& container = fExtensions[connection.get()];
  if (!container) container = std::make_unique<SandboxExtensionContainer>();
  // Each token request replaces the earlier set, even when it brings no tokens.
  container->releaseAll();
  bool failed = false;
  if (const platform::Value* tokens = message.value("sandboxTokens"); tokens && tokens->isArray()) {
    for (const auto& token : tokens->arrayValue()) {
      if (!token.isString() || !container->ExtendSandbox(token.stringValue())) {
        // Stops at the first bad token; those consumed before it stay held.
        failed = true;
        break;
      }
    }
  }
  if (failed) defaultLog().fault("Failed to consume sandbox extensions.");
  for (const auto& zone : shaderbuildd::platformsupport::mallocZoneNames())
    if (zone == "ProbGuardMallocZone" && reply) reply->set("ProbGuardMalloc", platform::Value(true));
  if (reply) connection->send(std::move(*reply));
}

void ShaderService::handleCompile(const std::shared_ptr<Connection>& connection, const Message& message,
                                  uint32_t requestType) {
  // Created by the first compile, so pings and token requests do not load the framework.
  if (!fContext) fContext = std::make_unique<FGLConnectionCtx>();
  auto pending = std::make_shared<PendingReply>(connection, message.createReply());
  auto loadFailure = [&](const std::string& path) {
    std::string text = "- Could not load compiler plugin at " + path;
    pending->send(kErrorPluginLoad, nullptr, 0, text.c_str());
  };
  if (!fContext->usable()) return loadFailure(CompilerPluginInterface::frameworkPath());
  const auto& compiler = fContext->interface();

  // Stays -1 when the request names no plug-in, and is passed to the compiler like that.
  int32_t pluginHandle = -1;
  if (const std::string* path = message.string("pluginPath")) {
    std::string why;
    auto allowed = allowedPluginPath(*path, &why);
    if (!allowed) {
      defaultLog().error("Refusing compiler plugin %s: %{public}s", path->c_str(), why.c_str());
      return loadFailure(*path);
    }
    const platform::Bytes* target = message.data("targetData");
    // The compiler gets the resolved path that was checked, while a failure reply names the path
    // as the client sent it.
    pluginHandle = compiler.setPluginPath()(fContext->service(), allowed->c_str(), target ? target->data() : nullptr,
                                            target ? target->size() : 0);
    if (pluginHandle == -1) return loadFailure(*path);
  }

  const platform::Bytes* data = message.data("data");
  const std::string* client = message.string("client_name");
  std::string clientName = client ? *client : "(unknown client)";
  auto [timeout, timeoutType] = timeoutFromEnvironment();

  // Replaces the previous compile's handler before the timer is armed. It shares ownership of
  // pending, because it may still be running on the timer's queue after this method has returned.
  fTimer.setHandler([this, pending, clientName, timeoutType = timeoutType] {
    if (!pending->claimHang()) return;  // the compile returned just now
    fTimer.cancel();
    std::string text = "Compiler service plugin hung while serving " + clientName + ". Timeout type was " +
                       HangTimer::timeoutTypeName(timeoutType);
    defaultLog().fault("%s", text.c_str());
    // The reply was only queued by claimHang, so it is drained before the abort, which would
    // discard it.
    drain(*pending->connection());
    shaderbuildd::platformsupport::abortWithReason(21, 2, text, 0);
  });

  const void* bytes = data ? data->data() : nullptr;
  const uint64_t length = data ? data->size() : 0;
  if (timeout < 1) {
    // A raw pointer is enough here: the compiler calls back before it returns, and the local
    // pending lives until then.
    compiler.buildRequest()(fContext->service(), pluginHandle, requestType, bytes, length, &PendingReply::callback,
                            pending.get());
  } else {
    fTimer.arm(timeout);
    compiler.buildRequest()(fContext->service(), pluginHandle, requestType, bytes, length, &PendingReply::callback,
                            pending.get());
    fTimer.disarm();
  }
  // Disarming cannot stop a handler that has already started; this mark makes it give up unless it
  // has claimed the hang first.
  pending->finishCompile();
}
