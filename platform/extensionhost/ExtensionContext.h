#pragma once

#include <functional>
#include <memory>
#include <string>

// The app-extension host's side that an extension module sees.
//
// An extension module exports one entry point, QNExtensionEntry, which the
// host resolves after loading the module. The entry hands control to
// QNExtensionMain with the factory of its principal class; the host then makes
// one principal object per extension request session and talks to it through
// the protocol of the extension point (a class the principal also derives
// from; the host finds it with dynamic_cast).
namespace platform::extensionhost {

// The base of every principal object, so the host can own it without knowing
// its class.
class PrincipalObject {
 public:
  virtual ~PrincipalObject();
};

using PrincipalFactory = std::function<std::shared_ptr<PrincipalObject>()>;

// What the host gives the extension. The host owns it and keeps it alive as
// long as the module is loaded. Every member is safe to call from any thread.
class ExtensionContext {
 public:
  virtual ~ExtensionContext();

  // The extension's bundle identifier and the identifier of its extension
  // point, as the host found them in the extension's description.
  virtual const std::string& bundleIdentifier() const = 0;
  virtual const std::string& extensionPoint() const = 0;

  // Queues a task on the host's main queue (the extension's interface work
  // runs there); returns at once.
  virtual void performOnMain(std::function<void()> task) = 0;

  // Records the principal class. Called once, from QNExtensionMain.
  virtual void setPrincipalFactory(PrincipalFactory factory) = 0;
};

// The extension main: records the principal class with the host. Returns 0,
// or 1 when the factory is empty.
int QNExtensionMain(ExtensionContext& context, PrincipalFactory factory);

// The name of the module's entry point.
inline constexpr const char* kExtensionEntrySymbol = "QNExtensionEntry";
using ExtensionEntry = int (*)(ExtensionContext* context);

}  // namespace platform::extensionhost

// Defines the module's entry point:
//   QN_EXTENSION_ENTRY(context) { return QNExtensionMain(*context, ...); }
#define QN_EXTENSION_ENTRY(context)                                         \
  extern "C" __attribute__((visibility("default"))) int QNExtensionEntry(  \
      ::platform::extensionhost::ExtensionContext* context)
