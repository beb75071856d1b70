// shaderbuildd: the shader compiler service. Every connection's messages
// run on the service's one serial queue; the hang timer on a concurrent one.
#include "platform/ipc/Zyphlink.h"
#include "services/shaderbuildd/ShaderService.h"

int main() {
  // Lives for the process; never destroyed while queues may still run.
  static auto* service = new std::shared_ptr<ShaderService>(ShaderService::create());
  return platform::ipc::serviceMain(ShaderService::kServiceName,
                                    [](const std::shared_ptr<platform::ipc::Connection>& connection) {
                                      (*service)->handleNewConnection(connection);
                                    });
}
