#pragma once

#include "platform/axruntime/Object.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

// The accessibility runtime of one host process: the class and protocol
// registry, the strict flag, the process-wide values of plug-ins and the
// runtime's services (validation manager, main queue, bundles ...).
//
// One runtime is current at a time (Runtime::current()). A host process uses
// the default one for its whole life; a test installs a fresh one for its
// scope with ScopedRuntime, so every process-wide guard and cache of a
// plug-in starts anew.
//
// Threads. The main thread is the process's first thread (isMainThread).
// This is the one statement of what may run where; the headers of the
// pieces named here agree with it, and ThreadTests tries each "any thread"
// item from several threads under ThreadSanitizer.
// - Any thread: current(); findClass, findProtocol, rootClass, strict;
//   making objects (alloc, make, Class::allocate) and sending messages, also
//   while the main thread loads a bundle, defines classes or installs
//   categories (Object.h: the class tables are under one reader/writer
//   lock); noteObject and liveObjects; process values; service<T>(); the
//   main queue's enqueueing (MainQueue async, after, cancel,
//   AXPerformBlockAsynchronouslyOnMainThread,
//   AXPerformBlockOnMainThreadAfterDelay); the binary monitor, whose
//   handlers run on the main thread (Bundle.h); a bundle's localized
//   strings (its string tables are under a lock); the notification centre,
//   which is under a lock and delivers on the posting thread
//   (NotificationCenter.h); setNeedsLoadAccessibilityInformation.
// - Main thread only: defining classes and protocols (defineClass,
//   defineProtocol, ClassBuilder, addClassProvider), setStrict,
//   setRegisteringBundle, loading bundles, the validation manager and
//   category installation, running the main queue (runDue), timers, the
//   locale settings, install() and ScopedRuntime.
// - An object has no lock of its own: its instance variables and its
//   storage (Storage.h) belong to the one thread that uses it, the main
//   thread for the host's objects. So the information loader sends
//   _accessibilityLoadAccessibilityInformation only to objects made on the
//   main thread; an object made on another thread never hears it.
namespace ax {

class AX_EXPORT Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The current runtime (a default one is created on first use).
  static Runtime& current();
  // Makes the given runtime current and returns the previous one (nullptr:
  // back to the default).
  static Runtime* install(Runtime* runtime);

  // Functions that add classes to every runtime when it is created (the
  // toolkit stand-in registers its classes this way). Runs the provider on
  // the current runtime too if it lacks them.
  using ClassProvider = void (*)(Runtime&);
  static void addClassProvider(ClassProvider provider);

  // Whether the caller runs on the process's main thread.
  static bool isMainThread();

  // Classes and protocols by name; nullptr when absent.
  Class* findClass(std::string_view name) const;
  // The same for a caller that holds classTablesMutex().
  Class* findClassLocked(std::string_view name) const;
  // Registers a new class (or answers the existing one).
  Class* defineClass(std::string_view name, std::string_view superclass);
  Class* rootClass() const { return fRoot; }
  Protocol* findProtocol(std::string_view name);
  Protocol& defineProtocol(std::string_view name);

  // Strict: a message with no method throws UnrecognizedSelector. Off in a
  // host process (the message answers nil and is logged), on in tests.
  bool strict() const { return fStrict; }
  void setStrict(bool strict) { fStrict = strict; }

  // Records an object for the information loader (weakly), with whether it
  // was made on the main thread. Any thread: every allocation comes here.
  void noteObject(const Ref& object);
  // The live objects; with madeOnMainThreadOnly those made on the main
  // thread.
  std::vector<Ref> liveObjects(bool madeOnMainThreadOnly = false);

  // The bundle whose classes are being registered (ClassBuilder marks them).
  Bundle* registeringBundle() const { return fRegisteringBundle; }
  void setRegisteringBundle(Bundle* bundle) { fRegisteringBundle = bundle; }

  // Process-wide values keyed by the address of a static: a plug-in's
  // once-tokens, failover instances and caches live here, so they last as
  // long as the runtime.
  Value processValue(const void* key);
  void setProcessValue(const void* key, const Value& value);
  std::recursive_mutex& processMutex() { return fProcessMutex; }

  // A service object of type T, created on first use and destroyed with the
  // runtime (T needs a constructor taking Runtime&).
  template <class T>
  T& service() {
    // Services may be first asked for on any thread; a constructor may ask
    // for another service.
    std::lock_guard lock(fServiceMutex);
    auto it = fServices.find(std::type_index(typeid(T)));
    if (it == fServices.end()) {
      auto holder = std::make_unique<Holder<T>>(*this);
      T& ref = holder->value;
      fServices.emplace(std::type_index(typeid(T)), std::move(holder));
      fServiceOrder.push_back(std::type_index(typeid(T)));
      return ref;
    }
    return static_cast<Holder<T>*>(it->second.get())->value;
  }

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class T>
  struct Holder : HolderBase {
    explicit Holder(Runtime& rt) : value(rt) {}
    T value;
  };

  void registerBasekit();

  std::map<std::string, std::shared_ptr<Class>, std::less<>> fClasses;
  std::map<std::string, Protocol, std::less<>> fProtocols;
  Class* fRoot = nullptr;
  std::atomic<bool> fStrict = false;
  Bundle* fRegisteringBundle = nullptr;
  struct LiveObject {
    WeakRef object;
    bool madeOnMainThread;
  };
  std::mutex fLiveMutex;
  std::vector<LiveObject> fLive;  // under fLiveMutex
  std::recursive_mutex fProcessMutex;
  std::map<const void*, Value> fProcessValues;
  std::recursive_mutex fServiceMutex;
  std::map<std::type_index, std::unique_ptr<HolderBase>> fServices;  // under fServiceMutex
  std::vector<std::type_index> fServiceOrder;
};

// Installs a fresh runtime (strict by default) for a scope.
class AX_EXPORT ScopedRuntime {
 public:
  explicit ScopedRuntime(bool strict = true);
  ~ScopedRuntime();
  ScopedRuntime(const ScopedRuntime&) = delete;
  ScopedRuntime& operator=(const ScopedRuntime&) = delete;
  Runtime& runtime() { return *fRuntime; }
  Runtime* operator->() { return fRuntime.get(); }

 private:
  std::unique_ptr<Runtime> fRuntime;
  Runtime* fPrevious;
};

// A process-wide value of a plug-in, kept by the current runtime:
//   static ax::ProcessValue sFailover;   ... sFailover.get() / set(v)
class AX_EXPORT ProcessValue {
 public:
  Value get() const;
  void set(const Value& value) const;
};

}  // namespace ax
