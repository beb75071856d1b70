#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "services/shaderbuildd/FGLConnectionCtx.h"
#include "services/shaderbuildd/HangTimer.h"
#include "services/shaderbuildd/SandboxExtensionContainer.h"

// The shader compiler service "com.orvane.shaderbuildd": compile requests
// forwarded to the GPU compiler framework, sandbox-token requests, pings,
// and the hang timer that answers a stuck compile and ends the process.
//
// Threads: the messages of every connection run on one serial queue
// (`queue()`), one at a time, so a compile blocks the service until it
// returns; the hang handler runs on the timer's concurrent queue. The
// compiler context and the per-connection sandbox extensions are touched on
// the serial queue only.
class ShaderService : public std::enable_shared_from_this<ShaderService> {
 public:
  static constexpr const char* kServiceName = "com.orvane.shaderbuildd";
  // Client-named compiler plug-ins are loaded only from here (under the
  // system root), and only when the folders and the file are trusted.
  static constexpr const char* kPluginDirectory = "/usr/lib/lumaro/private/FGLCompiler.fwk/PlugIns";
  static constexpr const char* kHangTimerVariable = "FGL_HANG_TIMER_LENGTH_IN_SECONDS";
  static constexpr uint64_t kDefaultTimeoutSeconds = 700;
  static constexpr uint32_t kRequestSandboxTokens = 12;
  static constexpr uint32_t kRequestPing = 9;
  static constexpr uint64_t kErrorPluginLoad = 2;
  static constexpr uint64_t kErrorHang = 3;

  // Handlers hold the service weakly: a service that is gone ignores the
  // events still on their way.
  static std::shared_ptr<ShaderService> create();
  ShaderService(const ShaderService&) = delete;
  ShaderService& operator=(const ShaderService&) = delete;

  // Sets up and resumes a new peer connection. Any thread.
  void handleNewConnection(const std::shared_ptr<platform::ipc::Connection>& connection);

  const platform::dispatch::Queue& queue() const { return fQueue; }

  // The canonical path of a client's plug-in path when it lies inside the
  // plug-in folder and passes the trust check, else nullopt with the reason.
  static std::optional<std::string> allowedPluginPath(const std::string& path, std::string* why);
  // The hang timeout (seconds) and its type from the environment.
  static std::pair<uint64_t, int> timeoutFromEnvironment();

 private:
  ShaderService();
  void handleMessage(const std::shared_ptr<platform::ipc::Connection>& connection, const platform::ipc::Message& message);
  void handleSandboxTokens(const std::shared_ptr<platform::ipc::Connection>& connection,
                           const platform::ipc::Message& message);
  void handleCompile(const std::shared_ptr<platform::ipc::Connection>& connection, const platform::ipc::Message& message,
                     uint32_t requestType);

  platform::dispatch::Queue fQueue;
  HangTimer fTimer;
  std::unique_ptr<FGLConnectionCtx> fContext;
  std::map<const platform::ipc::Connection*, std::unique_ptr<SandboxExtensionContainer>> fExtensions;
};
