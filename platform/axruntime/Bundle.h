#pragma once

#include "platform/axruntime/Object.h"

#include <functional>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Bundles ("QNBundle") and the runtime's plug-in loader.
//
// A bundle is a folder "<Name>.axbundle" holding "Info.json" (keys
// "identifier", "executable", "principalClass" and,
// optionally, "AXGlueClasses": further glue classes that the loader calls
// after the principal class), the loadable module named by the executable
// key, and its string tables "<language>.lproj/<Table>.json" (a JSON object
// of key to text).
//
// Loading (loadBundle): the module is opened with dlopen (a module stays
// open for the life of the process), its exported function
// "AXBundleRegister" registers the bundle's classes in the current runtime,
// the binary monitor hears the bundle's name, the bundles that the
// principal class names in accessibilityBundles are loaded, and then
// accessibilityInitializeBundle is sent to the principal class and to each
// further glue class. Anything the module's code throws while it registers
// or initializes (of any type) is logged and stays in the loader; a glue
// class that throws does not keep the next one from running.
//
// A bundle whose registration throws is partly loaded: nothing is undone,
// so what its registration made before the failure stays (its classes stay
// registered and bundleForClass answers the bundle, its plain categories
// stay on host classes), but it is not loaded (isLoaded is false,
// isPartlyLoaded true, loadAccessibilityBundle answers nil, its glue is not
// called, the binary monitor does not hear it and its registration does not
// run again). The log line names the bundle and the failure. Main thread.
namespace ax {

class AX_EXPORT Bundle : public Object {
 public:
  explicit Bundle(Class* cls) : Object(cls) {}
  ~Bundle() override;

  // The bundle that registered the class (a class value or a name); nil
  // when the class came from no bundle.
  static Value bundleForClass(const Value& cls);
  // A loaded bundle of this runtime with that identifier, or nil.
  static Value bundleWithIdentifier(std::string_view identifier);
  // The bundle at the folder (its code is not loaded); nil when the folder
  // or its Info.json is missing or unreadable.
  static Value bundleWithPath(std::string_view path);

  const std::string& path() const { return fPath; }
  const std::string& bundleIdentifier() const { return fIdentifier; }
  const std::string& principalClassName() const { return fPrincipalClass; }
  const std::vector<std::string>& glueClassNames() const { return fGlueClasses; }
  // The folder name without ".axbundle".
  std::string name() const;
  bool isLoaded() const { return fLoaded; }
  // The registration threw part of the way through (see above).
  bool isPartlyLoaded() const { return fPartlyLoaded; }

  // The text for the key in the table, for the first of the runtime's
  // preferred languages that has the table (then "en"). A key missing from
  // the table answers value when it is non-empty, else the key itself.
  // Any thread: the tables read so far are kept under a lock (the
  // languages come from LocaleSettings, which only the main thread changes,
  // and not while other threads localize).
  std::string localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const;

  // Opens the module and registers its classes; false with a logged reason
  // when the module cannot be opened or lacks AXBundleRegister.
  bool load();

 private:
  friend class BundleRegistry;
  bool readInfo(const std::string& path);
  const std::map<std::string, std::string, std::less<>>* table(std::string_view language,
                                                                std::string_view name) const;

  std::string fPath;
  std::string fIdentifier;
  std::string fExecutable;
  std::string fPrincipalClass;
  std::vector<std::string> fGlueClasses;
  bool fLoaded = false;
  bool fPartlyLoaded = false;
  // The string tables read so far, by "<language>/<table>" (nullopt: none
  // there). An entry is never changed or removed once in, so a pointer to it
  // stays good after the lock is left.
  mutable std::mutex fTablesMutex;
  mutable std::map<std::string, std::optional<std::map<std::string, std::string, std::less<>>>, std::less<>> fTables;
};

// The signature of the module's exported registration function.
extern "C" {
typedef void (*AXBundleRegisterFunction)(Bundle* bundle);
}

// The runtime's accessibility-bundles directory:
// "/usr/lib/lumaro/AccessibilityBundles" under the system root, unless a
// host or a test set another one.
AX_EXPORT std::string AXSystemGetAccessibilityBundlesDirectoryPath();
AX_EXPORT void AXSystemSetAccessibilityBundlesDirectoryPath(std::string_view path);

// Loads and initializes a bundle (see above); answers the bundle, or nil.
// A bundle already loaded in this runtime is answered as it is.
AX_EXPORT Value loadAccessibilityBundle(std::string_view path);
// The same for "<directory>/<name>.axbundle".
AX_EXPORT Value loadAccessibilityBundleNamed(std::string_view name);

// Runs handlers when a bundle or framework of that name is loaded into the
// process (at once when it already is). The loader reports its bundles;
// a host reports its frameworks with noteBinaryLoaded. Any thread: code may
// load on any thread. A handler runs once, on the main thread: at once when
// the load is noted (or, for a binary loaded already, the handler added) on
// the main thread, else handed to the main queue, in order, to run at its
// next drain. (Handlers do main-thread work: validations, categories.)
class AX_EXPORT AXBinaryMonitor {
 public:
  explicit AXBinaryMonitor(class Runtime& runtime) : fRuntime(runtime) {}
  static AXBinaryMonitor& shared();
  void addHandlerForBundleName(std::function<void()> handler, std::string_view bundleName);
  void addHandlerForFramework(std::function<void()> handler, std::string_view frameworkName);
  void noteBinaryLoaded(std::string_view name);
  bool isLoaded(std::string_view name) const;

 private:
  bool loadedLocked(std::string_view name) const;
  void run(std::vector<std::function<void()>> handlers);

  class Runtime& fRuntime;
  mutable std::mutex fMutex;
  std::map<std::string, std::vector<std::function<void()>>, std::less<>> fHandlers;
  std::vector<std::string> fLoaded;
};

// Asks live objects to load their accessibility information again: soon
// after setNeedsLoadAccessibilityInformation (any thread), on the main
// queue, every live object made on the main thread that answers
// _accessibilityLoadAccessibilityInformation gets it.
class AX_EXPORT VLAccessibilityInformationLoader {
 public:
  explicit VLAccessibilityInformationLoader(class Runtime&) {}
  static VLAccessibilityInformationLoader& shared();
  void setNeedsLoadAccessibilityInformation();

 private:
  std::atomic<bool> fScheduled = false;
};

}  // namespace ax
