#include "platform/extensionhost/ExtensionHost.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::extensionhost {

PrincipalObject::~PrincipalObject() = default;
ExtensionContext::~ExtensionContext() = default;

int QNExtensionMain(ExtensionContext& context, PrincipalFactory factory) {
  if (!factory) return 1;
  context.setPrincipalFactory(std::move(factory));
  return 0;
}

class Extension::Context final : public ExtensionContext {
 public:
  Context(const ExtensionDescription& description, dispatch::Queue mainQueue)
      : fDescription(description), fMainQueue(std::move(mainQueue)) {}

  const std::string& bundleIdentifier() const override { return fDescription.bundleIdentifier; }
  const std::string& extensionPoint() const override { return fDescription.extensionPoint; }
  void performOnMain(std::function<void()> task) override { fMainQueue.async(std::move(task)); }
  void setPrincipalFactory(PrincipalFactory factory) override {
    std::lock_guard lock(fMutex);
    fFactory = std::move(factory);
  }
  PrincipalFactory factory() const {
    std::lock_guard lock(fMutex);
    return fFactory;
  }

 private:
  const ExtensionDescription& fDescription;
  dispatch::Queue fMainQueue;
  mutable std::mutex fMutex;
  PrincipalFactory fFactory;
};

Extension::Extension(ExtensionDescription description) : fDescription(std::move(description)) {}
Extension::~Extension() = default;

ExtensionContext& Extension::context() { return *fContext; }

std::unique_ptr<Extension> Extension::load(const ExtensionDescription& description, dispatch::Queue mainQueue,
                                           std::string* error) {
  auto fail = [&](std::string text) -> std::unique_ptr<Extension> {
    if (error) *error = std::move(text);
    return nullptr;
  };
  // Never unloaded: the module's objects, queues and threads may outlive the
  // handle.
  void* handle = ::dlopen(description.modulePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = ::dlerror();
    return fail("cannot load " + description.modulePath.string() + ": " + (why ? why : "unknown error"));
  }
  auto entry = reinterpret_cast<ExtensionEntry>(::dlsym(handle, kExtensionEntrySymbol));
  if (!entry) return fail(std::string("no entry point ") + kExtensionEntrySymbol + " in " + description.modulePath.string());

  std::unique_ptr<Extension> extension(new Extension(description));
  extension->fContext = std::make_unique<Context>(extension->fDescription, std::move(mainQueue));
  if (int status = entry(extension->fContext.get()); status != 0)
    return fail("entry point failed with status " + std::to_string(status));
  if (!extension->fContext->factory()) return fail("no principal class in " + description.modulePath.string());
  return extension;
}

std::shared_ptr<PrincipalObject> Extension::makePrincipal() const {
  PrincipalFactory factory = fContext->factory();
  return factory ? factory() : nullptr;
}

}  // namespace platform::extensionhost
