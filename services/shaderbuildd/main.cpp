// shaderbuildd: the shader compiler service. Every connection's messages
// run on the service's one serial queue; the hang timer on a concurrent one.
#include "platform/ipc/Zyphlink.h"
#include "services/shaderbuildd/ShaderService.h"

int main() {
  static ShaderService service;
  return platform::ipc::serviceMain(ShaderService::kServiceName,
                                    [](const std::shared_ptr<platform::ipc::Connection>& connection) {
                                      service.handleNewConnection(connection);
                                    });
}
