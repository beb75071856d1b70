#include "platform/axruntime/Bundle.h"

#include "platform/axruntime/Locale.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Basekit.h"
#include "platform/log/Log.h"
#include "platform/root/Root.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

namespace ax {

namespace {

const platform::log::Handle& loaderLog() { return platform::log::handle("com.orvane.accessibility", "loader"); }

const ProcessValue sBundlesDirectory;

// Modules stay open for the life of the process; each runtime registers
// their classes anew.
void* openModule(const std::string& path, std::string* error) {
  static std::mutex mutex;
  static std::map<std::string, void*> handles;
  std::lock_guard lock(mutex);
  if (auto it = handles.find(path); it != handles.end()) return it->second;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* e = dlerror();
    *error = e ? e : "unknown error";
    return nullptr;
  }
  handles.emplace(path, handle);
  return handle;
}

}  // namespace

LocaleSettings& LocaleSettings::shared() { return Runtime::current().service<LocaleSettings>(); }

// The bundles of one runtime, by folder.
class BundleRegistry {
 public:
  explicit BundleRegistry(Runtime&) {}
  std::map<std::string, std::shared_ptr<Bundle>, std::less<>> byPath;
};

Bundle::~Bundle() = default;

std::string Bundle::name() const {
  std::string n = std::filesystem::path(fPath).filename().string();
  const std::string suffix = ".axbundle";
  if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
    n.resize(n.size() - suffix.size());
  return n;
}

bool Bundle::readInfo(const std::string& path) {
  std::ifstream in(std::filesystem::path(path) / "Info.json");
  if (!in) return false;
  nlohmann::json info = nlohmann::json::parse(in, nullptr, false);
  if (info.is_discarded() || !info.is_object()) {
    loaderLog().error("unreadable Info.json in %{public}s", path.c_str());
    return false;
  }
  // Keys of another type read as absent.
  auto text = [&](const char* key) {
    auto it = info.find(key);
    return it != info.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  fPath = path;
  fIdentifier = text("identifier");
  fExecutable = text("executable");
  fPrincipalClass = text("principalClass");
  if (auto it = info.find("AXGlueClasses"); it != info.end() && it->is_array())
    for (const auto& g : *it)
      if (g.is_string()) fGlueClasses.push_back(g.get<std::string>());
  return true;
}

Value Bundle::bundleWithPath(std::string_view path) {
  std::error_code ec;
  std::string key = std::filesystem::weakly_canonical(std::filesystem::path(path), ec).string();
  if (ec) key = std::string(path);
  auto& registry = Runtime::current().service<BundleRegistry>();
  if (auto it = registry.byPath.find(key); it != registry.byPath.end()) return Value(it->second);
  auto bundle = std::dynamic_pointer_cast<Bundle>(Runtime::current().findClass("QNBundle")->allocate());
  if (!bundle->readInfo(key)) return {};
  registry.byPath.emplace(key, bundle);
  return Value(bundle);
}

Value Bundle::bundleForClass(const Value& cls) {
  Class* c = cls.classObject();
  if (!c && cls.isString()) c = Runtime::current().findClass(*cls.string());
  Bundle* b = c ? c->bundle() : nullptr;
  return b ? Value(b->ref()) : Value();
}

Value Bundle::bundleWithIdentifier(std::string_view identifier) {
  for (const auto& [path, bundle] : Runtime::current().service<BundleRegistry>().byPath)
    if (bundle->fLoaded && bundle->fIdentifier == identifier) return Value(bundle);
  return {};
}

const std::map<std::string, std::string, std::less<>>* Bundle::table(std::string_view language,
                                                                      std::string_view name) const {
  const std::string key = std::string(language) + "/" + std::string(name);
  std::lock_guard lock(fTablesMutex);
  auto it = fTables.find(key);
  if (it == fTables.end()) {
    std::optional<std::map<std::string, std::string, std::less<>>> entries;
    const auto file =
        std::filesystem::path(fPath) / (std::string(language) + ".lproj") / (std::string(name) + ".json");
    if (std::ifstream in(file); in) {
      nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
      if (json.is_object()) {
        entries.emplace();
        for (auto& [k, v] : json.items())
          if (v.is_string()) entries->emplace(k, v.get<std::string>());
      } else {
        loaderLog().error("unreadable string table %{public}s", file.string().c_str());
      }
    }
    it = fTables.emplace(key, std::move(entries)).first;
  }
  return it->second ? &*it->second : nullptr;
}

std::string Bundle::localizedStringForKey(std::string_view key, std::string_view value,
                                          std::string_view tableName) const {
  const std::string name = tableName.empty() ? "Localizable" : std::string(tableName);
  std::vector<std::string> languages = LocaleSettings::shared().languages;
  languages.push_back("en");
  for (const std::string& language : languages) {
    const auto* entries = table(language, name);
    if (!entries) continue;
    if (auto it = entries->find(key); it != entries->end()) return it->second;
    break;  // the preferred table that exists decides
  }
  return value.empty() ? std::string(key) : std::string(value);
}

bool Bundle::load() {
  if (fLoaded) return true;
  if (fPartlyLoaded) {
    loaderLog().error("bundle %{public}s (%{public}s) is partly loaded; its registration is not run again",
                      name().c_str(), fIdentifier.c_str());
    return false;
  }
  if (fExecutable.empty()) {
    loaderLog().error("bundle %{public}s names no executable", fPath.c_str());
    return false;
  }
  std::string error;
  void* handle = openModule((std::filesystem::path(fPath) / fExecutable).string(), &error);
  if (!handle) {
    loaderLog().error("cannot load %{public}s: %{public}s", fPath.c_str(), error.c_str());
    return false;
  }
  auto registerClasses = reinterpret_cast<AXBundleRegisterFunction>(dlsym(handle, "AXBundleRegister"));
  if (!registerClasses) {
    loaderLog().error("%{public}s exports no AXBundleRegister", fPath.c_str());
    return false;
  }
  Runtime& rt = Runtime::current();
  Bundle* outer = rt.registeringBundle();
  rt.setRegisteringBundle(this);
  std::string failure;
  try {
    registerClasses(this);
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "a failure of unknown kind";
  }
  rt.setRegisteringBundle(outer);
  if (!failure.empty()) {
    // What ran before the failure stays: classes, categories on host
    // classes, and bundleForClass answering this bundle.
    fPartlyLoaded = true;
    loaderLog().error("bundle %{public}s (%{public}s): registration failed, partly loaded: %{public}s",
                      name().c_str(), fIdentifier.c_str(), failure.c_str());
    return false;
  }
  fLoaded = true;
  return true;
}

std::string AXSystemGetAccessibilityBundlesDirectoryPath() {
  Value set = sBundlesDirectory.get();
  if (set.isString()) return *set.string();
  return platform::rootPath("/usr/lib/lumaro/AccessibilityBundles").string();
}

void AXSystemSetAccessibilityBundlesDirectoryPath(std::string_view path) {
  sBundlesDirectory.set(path.empty() ? Value() : Value(path));
}

Value loadAccessibilityBundle(std::string_view path) {
  Value value = Bundle::bundleWithPath(path);
  auto bundle = value.as<Bundle>();
  if (!bundle) {
    loaderLog().error("no bundle at %{public}s", std::string(path).c_str());
    return {};
  }
  if (bundle->isLoaded()) return value;
  if (!bundle->load()) return {};
  loaderLog().info("loaded %{public}s", bundle->bundleIdentifier().c_str());
  AXBinaryMonitor::shared().noteBinaryLoaded(bundle->name());

  Value principal = AXSafeClassFromString(bundle->principalClassName());
  if (principal.isNil()) {
    loaderLog().error("%{public}s: principal class %{public}s is missing", bundle->path().c_str(),
                      bundle->principalClassName().c_str());
    return value;
  }
  if (principal.respondsToSelector("accessibilityBundles")) {
    Value further;
    AXPerformSafeBlock([&] { further = principal.send("accessibilityBundles"); });
    for (const Value& name : arrayItems(further))
      if (name.isString()) loadAccessibilityBundleNamed(*name.string());
  }
  std::vector<std::string> glue{bundle->principalClassName()};
  for (const std::string& g : bundle->glueClassNames())
    if (g != glue.front()) glue.push_back(g);
  for (const std::string& name : glue) {
    Value cls = AXSafeClassFromString(name);
    if (cls.respondsToSelector("accessibilityInitializeBundle"))
      AXPerformSafeBlock([&] { cls.send("accessibilityInitializeBundle"); });
    else
      loaderLog().error("%{public}s: glue class %{public}s has no accessibilityInitializeBundle",
                        bundle->path().c_str(), name.c_str());
  }
  return value;
}

Value loadAccessibilityBundleNamed(std::string_view name) {
  const auto path = std::filesystem::path(AXSystemGetAccessibilityBundlesDirectoryPath()) /
                    (std::string(name) + ".axbundle");
  return loadAccessibilityBundle(path.string());
}

AXBinaryMonitor& AXBinaryMonitor::shared() { return Runtime::current().service<AXBinaryMonitor>(); }

void AXBinaryMonitor::addHandlerForBundleName(std::function<void()> handler, std::string_view bundleName) {
  {
    // The test and the insertion under one lock: a load noted on another
    // thread in between would leave the handler waiting for ever.
    std::lock_guard lock(fMutex);
    if (!loadedLocked(bundleName)) {
      fHandlers[std::string(bundleName)].push_back(std::move(handler));
      return;
    }
  }
  std::vector<std::function<void()>> handlers;
  handlers.push_back(std::move(handler));
  run(std::move(handlers));
}

void AXBinaryMonitor::addHandlerForFramework(std::function<void()> handler, std::string_view frameworkName) {
  addHandlerForBundleName(std::move(handler), frameworkName);
}

void AXBinaryMonitor::noteBinaryLoaded(std::string_view name) {
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard lock(fMutex);
    if (!loadedLocked(name)) fLoaded.emplace_back(name);
    auto it = fHandlers.find(name);
    if (it == fHandlers.end()) return;
    handlers = std::move(it->second);
    fHandlers.erase(it);
  }
  // Outside the lock: a handler may add handlers or note further loads.
  run(std::move(handlers));
}

void AXBinaryMonitor::run(std::vector<std::function<void()>> handlers) {
  if (Runtime::isMainThread()) {
    for (const auto& h : handlers) AXPerformSafeBlock(h);
    return;
  }
  // One block for the batch keeps the handlers in order of registration.
  fRuntime.service<MainQueue>().async([handlers = std::move(handlers)] {
    for (const auto& h : handlers) AXPerformSafeBlock(h);
  });
}

bool AXBinaryMonitor::isLoaded(std::string_view name) const {
  std::lock_guard lock(fMutex);
  return loadedLocked(name);
}

bool AXBinaryMonitor::loadedLocked(std::string_view name) const {
  for (const std::string& n : fLoaded)
    if (n == name) return true;
  return false;
}

VLAccessibilityInformationLoader& VLAccessibilityInformationLoader::shared() {
  return Runtime::current().service<VLAccessibilityInformationLoader>();
}

void VLAccessibilityInformationLoader::setNeedsLoadAccessibilityInformation() {
  if (fScheduled.exchange(true)) return;
  AXPerformBlockAsynchronouslyOnMainThread([this] {
    fScheduled = false;
    // Objects made on other threads are theirs to change: they are left out.
    for (const Ref& object : Runtime::current().liveObjects(true)) {
      Value v(object);
      if (v.classObject() || !v.respondsToSelector("_accessibilityLoadAccessibilityInformation")) continue;
      AXPerformSafeBlock([&] { v.send("_accessibilityLoadAccessibilityInformation"); });
    }
  });
}

}  // namespace ax
