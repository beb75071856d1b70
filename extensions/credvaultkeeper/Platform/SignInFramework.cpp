/*
 * Opens a plug-in library and calls its entry function to obtain the class table from which
 * service owners are made.
 */
#include "extensions/credvaultkeeper/Platform/SignInFramework.h"

#include <dlfcn.h>

namespace credvault {

QIDVServiceOwnerProtocol::~QIDVServiceOwnerProtocol() = default;

const QIDVServiceOwnerClass* loadServiceOwnerPlugin(const std::filesystem::path& path, std::string* error) {
  // RTLD_NODELETE keeps the library mapped, since the returned table and its function pointers lie
  // inside it.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = ::dlerror();
    if (error) *error = "cannot load " + path.string() + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  auto entry = reinterpret_cast<ServiceOwnerEntry>(::dlsym(handle, kServiceOwnerEntrySymbol));
  const QIDVServiceOwnerClass* cls = entry ? entry() : nullptr;
  if (!cls && error) *error = std::string("no ") + kServiceOwnerEntrySymbol + " in " + path.string();
  return cls;
}

}  // namespace credvault
