#pragma once

#include "platform/axruntime/Runtime.h"

#include <string_view>

// The localizer of a plug-in: a key looked up in one of the bundle's string
// tables with an empty default value; nil when no bundle is found. The forms:
// - bundle of the glue class (the standard form);
// - bundle by identifier;
// - cached: the bundle kept in a process-wide value after the first
//   successful lookup, looked up again while none was found;
// - another plug-in's bundle by file name in the accessibility-bundles
//   directory.
// Each plug-in exports its own function (accessibilityLocalizedString, or the
// name its host uses) built from these. Main thread.
namespace ax::plugin {

// The text for the key in the bundle's table; nil when the bundle is nil.
Value localizedString(const Value& bundle, const Value& key, std::string_view table = "Accessibility");

Value bundleOfClass(std::string_view className);
Value bundleWithIdentifier(std::string_view identifier);
Value bundleInAccessibilityBundlesDirectory(std::string_view bundleFileName);

// A bundle looked up until found, then kept for the life of the runtime.
class CachedBundle {
 public:
  template <class Lookup>
  Value get(Lookup lookup) const {
    Value bundle = fBundle.get();
    if (bundle.isNil()) {
      bundle = lookup();
      fBundle.set(bundle);
    }
    return bundle;
  }

 private:
  ProcessValue fBundle;
};

// A bundle looked up once (under a once-token), found or not.
class OnceBundle {
 public:
  template <class Lookup>
  Value get(Lookup lookup) const {
    std::lock_guard lock(Runtime::current().processMutex());
    if (!fLooked.get().boolValue()) {
      fLooked.set(true);
      fBundle.set(lookup());
    }
    return fBundle.get();
  }

 private:
  ProcessValue fLooked;
  ProcessValue fBundle;
};

}  // namespace ax::plugin
