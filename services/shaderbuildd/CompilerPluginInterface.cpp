/*
 * Opens the compiler framework with dlopen and looks up its entry points by name, once, in the
 * constructor. A failed open is logged and leaves each pointer null.
 */
#include "services/shaderbuildd/CompilerPluginInterface.h"

#include <dlfcn.h>

#include "platform/log/Log.h"
#include "platform/root/Root.h"

std::string CompilerPluginInterface::frameworkPath() { return platform::rootPath(kFrameworkPath).string(); }

CompilerPluginInterface::CompilerPluginInterface() {
  fLibrary = dlopen(frameworkPath().c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!fLibrary) {
    // dlerror clears its message when read, so it is called once and kept.
    const char* why = dlerror();
    platform::log::handle("", "").fault("Failed to dlopen FGLCompiler framework with error: %s", why ? why : "");
    return;
  }
  // dlsym gives null for a missing symbol, and one null pointer is enough to make loaded() false.
  fCreate = reinterpret_cast<FGLCodeGenServiceCreateFn>(dlsym(fLibrary, "FGLCodeGenServiceCreate"));
  fDestroy = reinterpret_cast<FGLCodeGenServiceDestroyFn>(dlsym(fLibrary, "FGLCodeGenServiceDestroy"));
  fBuildRequest = reinterpret_cast<FGLCodeGenServiceBuildRequestFn>(dlsym(fLibrary, "FGLCodeGenServiceBuildRequest"));
  fSetPluginPath = reinterpret_cast<FGLCodeGenServiceSetPluginPathFn>(dlsym(fLibrary, "FGLCodeGenServiceSetPluginPath"));
}
