#pragma once

// The classes of a plug-in bundle register themselves in the runtime when the
// loader calls the bundle's AXBundleRegister:
//
//   AX_PLUGIN_CLASSES(registerResultView) {
//     ax::SafeCategoryBuilder("JYResultViewAccessibility", "JYResultView") ...;
//   }
//
// The list is private to each bundle (compiled with hidden visibility), so
// bundles never see each other's classes. Registrations run in an order
// that puts superclasses first: one that finds its superclass missing is
// retried after the others, so a registration may run more than once and
// must be idempotent (class builders, safe categories and plain categories
// are: a second run replaces what the first put there).
namespace ax::plugin {

using RegisterFunction = void (*)();

void addRegistration(RegisterFunction function);
// Runs every registration of the bundle in the current runtime.
void runRegistrations();

struct Registration {
  explicit Registration(RegisterFunction function) { addRegistration(function); }
};

}  // namespace ax::plugin

#define AX_PLUGIN_CLASSES(name)                                                 \
  static void name();                                                           \
  [[maybe_unused]] static const ::ax::plugin::Registration name##Registration{name}; \
  static void name()
