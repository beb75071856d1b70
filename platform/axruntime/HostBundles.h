#pragma once

#include "platform/axruntime/Object.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

// The host's own frameworks and bundles as the accessibility runtime sees
// them, and the runtime's loader of the accessibility plug-in of such a
// bundle ("VLAccessibilityLoader").
//
// A host reports a framework or bundle that it loads with noteLoaded (name
// and identifier): the bundle becomes findable by identifier
// (bundleWithIdentifier, also as QNBundle's class method
// bundleWithIdentifier:, which first answers loaded accessibility bundles),
// and the binary monitor hears its name. A host bundle is a "QNHostBundle"
// with bundleIdentifier and bundleName.
//
// The plug-in of a host bundle is "<bundleName>.axbundle" in the
// accessibility-bundles directory; loadAccessibilityBundleForBundle loads it
// (nothing for nil or when no such plug-in exists) and calls the callback
// with the loaded plug-in bundle, or nil. Every request is recorded
// (requests), in order, with the identifier of the host bundle (empty for
// nil). Main thread.
namespace ax {

class AX_EXPORT HostBundles {
 public:
  explicit HostBundles(class Runtime&) {}
  static HostBundles& shared();

  Value noteLoaded(std::string_view name, std::string_view identifier);
  // A host bundle reported loaded with that identifier, or nil.
  Value bundleWithIdentifier(std::string_view identifier) const;

  std::vector<std::string> requests;

 private:
  std::map<std::string, Value, std::less<>> fByIdentifier;
};

// A loaded accessibility bundle, else a host bundle, with that identifier.
AX_EXPORT Value AXBundleWithIdentifier(std::string_view identifier);

AX_EXPORT Value loadAccessibilityBundleForBundle(const Value& hostBundle,
                                                 const std::function<void(const Value&)>& didLoad = {});

}  // namespace ax
