#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/extensionhost/ExtensionContext.h"

// The app-extension host: loads an extension module, runs its entry and makes
// its principal objects.
namespace platform::extensionhost {

struct ExtensionDescription {
  std::filesystem::path modulePath;
  std::string bundleIdentifier;
  std::string extensionPoint;
};

// A host built with the leak checker runs it with LSAN_OPTIONS=use_tls=0: it
// cannot read the dynamic thread-local storage of threads that a loaded
// module's own queues start.
//
// One loaded extension. The module stays mapped for the rest of the process
// (objects and threads it made may outlive this handle). Thread-safe.
class Extension {
 public:
  // Loads the module, resolves QNExtensionEntry and runs it with a context
  // whose main queue is `mainQueue`. On failure returns null and sets `error`
  // ("cannot load <path>: ...", "no entry point ...", "entry point failed
  // ...", "no principal class ...").
  static std::unique_ptr<Extension> load(const ExtensionDescription& description, dispatch::Queue mainQueue,
                                         std::string* error);

  ~Extension();
  Extension(const Extension&) = delete;
  Extension& operator=(const Extension&) = delete;

  const ExtensionDescription& description() const { return fDescription; }
  ExtensionContext& context();

  // A new instance of the principal class (null when the factory made none).
  std::shared_ptr<PrincipalObject> makePrincipal() const;
  // A new principal, as the extension point's protocol T; null when the
  // principal does not adopt it.
  template <class T>
  std::shared_ptr<T> makePrincipalAs() const {
    return std::dynamic_pointer_cast<T>(makePrincipal());
  }

 private:
  class Context;
  explicit Extension(ExtensionDescription description);

  ExtensionDescription fDescription;
  std::unique_ptr<Context> fContext;
};

}  // namespace platform::extensionhost
