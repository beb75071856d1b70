// shaderbuildd: the shader compiler service. Every connection's messages
// run on the service's one serial queue; the hang timer on a concurrent one.
#include "platform/ipc/Listener.h"
#include "platform/ipc/Zyphlink.h"
#include "platform/system/DaemonUsage.h"
#include "services/shaderbuildd/ShaderService.h"

namespace {
constexpr platform::system::DaemonUsage kUsage{
    "shaderbuildd",
    "The shader compiler service.\n",
    "  LUMARO_GUARD_MALLOC  1: also report the guard allocator's zone\n"
    "  FGL_HANG_TIMER_LENGTH_IN_SECONDS\n"
    "                       seconds a compile may take before the service ends itself (unset: 700)\n"};
}  // namespace

int main(int argc, char** argv) {
  const int status = platform::system::checkDaemonStart(argc, argv, kUsage, platform::ipc::Listener::runtimeDirectory());
  if (status >= 0) return status;
  // Lives for the process; never destroyed while queues may still run.
  static auto* service = new std::shared_ptr<ShaderService>(ShaderService::create());
  return platform::ipc::serviceMain(ShaderService::kServiceName,
                                    [](const std::shared_ptr<platform::ipc::Connection>& connection) {
                                      (*service)->handleNewConnection(connection);
                                    });
}
