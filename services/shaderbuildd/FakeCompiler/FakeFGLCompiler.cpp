// A GPU compiler framework for tests: loads target plug-ins by path and
// answers compile requests by what their bytes ask for:
//   "sleep:<ms>"             waits, then answers
//   "reply-then-sleep:<ms>"  answers, then waits before returning
//   "fail"                   answers error 7 with a message
//   anything else            answers at once
// The output names the request type, the plug-in handle and the bytes.
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/shaderbuildd/FGLCompilerInterface.h"

namespace {
struct Service {
  std::mutex mutex;
  std::vector<void*> plugins;
};
}  // namespace

extern "C" {

void* FGLCodeGenServiceCreate() { return new Service(); }

void FGLCodeGenServiceDestroy(void* service) { delete static_cast<Service*>(service); }

int32_t FGLCodeGenServiceSetPluginPath(void* opaque, const char* path, const void*, uint64_t) {
  auto* service = static_cast<Service*>(opaque);
  void* plugin = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!plugin) return -1;
  std::lock_guard lock(service->mutex);
  service->plugins.push_back(plugin);
  return static_cast<int32_t>(service->plugins.size() - 1);
}

void FGLCodeGenServiceBuildRequest(void*, int32_t plugin, uint32_t type, const void* bytes, uint64_t length,
                                   FGLReplyCallback reply, void* context) {
  std::string data(static_cast<const char*>(bytes), bytes ? length : 0);
  auto wait = [](const std::string& ms) { std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(ms))); };
  if (data == "fail") {
    reply(context, 7, nullptr, 0, "syntax error at line 1");
    return;
  }
  std::string out = "compiled type=" + std::to_string(type) + " plugin=" + std::to_string(plugin) + " data=" + data;
  if (data.rfind("sleep:", 0) == 0) wait(data.substr(6));
  reply(context, 0, out.data(), out.size(), nullptr);
  if (data.rfind("reply-then-sleep:", 0) == 0) wait(data.substr(17));
}

}  // extern "C"
