/*
 * Keeps the bundles a host reports as loaded and finds the accessibility plug-in that belongs to
 * one of them. noteLoaded fills the identifier table that AXBundleWithIdentifier falls back on,
 * and the scripted classes registered here forward to the same functions. Loading is synchronous:
 * the request is recorded, the plug-in directory is probed, and the callback runs before the
 * function returns.
 */
#include "platform/axruntime/HostBundles.h"

#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Runtime.h"
#include "platform/log/Log.h"

#include <filesystem>

namespace ax {

namespace {

const platform::log::Handle& loaderLog() { return platform::log::handle("com.orvane.accessibility", "loader"); }

void registerHostBundleClasses(Runtime& rt) {
  // The existing class stands for the whole set, so a second run adds none of the methods below
  // again.
  if (rt.findClass("QNHostBundle")) return;
  Runtime* previous = Runtime::install(&rt);
  ClassBuilder("QNHostBundle").property("bundleIdentifier", "object").property("bundleName", "object");
  ClassBuilder("QNBundle").classMethod("bundleWithIdentifier:", "object(object)", [](Call& c) -> Value {
    return c.arg(0).isString() ? AXBundleWithIdentifier(*c.arg(0).string()) : Value();
  });
  ClassBuilder("VLAccessibilityLoader")
      .classMethod("loadAccessibilityBundleForBundle:didLoadCallback:", "void(object, block)", [](Call& c) -> Value {
        const Value callback = c.arg(1);
        loadAccessibilityBundleForBundle(c.arg(0), [callback](const Value& loaded) {
          if (!callback.isNil()) invokeBlock(callback, {loaded});
        });
        return {};
      });
  Runtime::install(previous);
}

[[maybe_unused]] const bool kRegistered = (Runtime::addClassProvider(&registerHostBundleClasses), true);

}  // namespace

HostBundles& HostBundles::shared() { return Runtime::current().service<HostBundles>(); }

Value HostBundles::noteLoaded(std::string_view name, std::string_view identifier) {
  Value bundle = make("QNHostBundle");
  bundle.send("setBundleIdentifier:", identifier);
  bundle.send("setBundleName:", name);
  // A second report with the same identifier replaces the earlier bundle object in the table.
  fByIdentifier[std::string(identifier)] = bundle;
  AXBinaryMonitor::shared().noteBinaryLoaded(name);
  return bundle;
}

Value HostBundles::bundleWithIdentifier(std::string_view identifier) const {
  auto it = fByIdentifier.find(identifier);
  return it == fByIdentifier.end() ? Value() : it->second;
}

Value AXBundleWithIdentifier(std::string_view identifier) {
  Value bundle = Bundle::bundleWithIdentifier(identifier);
  return bundle.isNil() ? HostBundles::shared().bundleWithIdentifier(identifier) : bundle;
}

Value loadAccessibilityBundleForBundle(const Value& hostBundle, const std::function<void(const Value&)>& didLoad) {
  // Recorded before any check, so requests that load nothing are in the list too.
  HostBundles::shared().requests.push_back(
      hostBundle.isKindOfClass("QNHostBundle") ? hostBundle.send("bundleIdentifier").stringOr() : std::string());
  Value loaded;
  if (hostBundle.isKindOfClass("QNHostBundle")) {
    const std::string name = hostBundle.send("bundleName").stringOr();
    const auto path = std::filesystem::path(AXSystemGetAccessibilityBundlesDirectoryPath()) / (name + ".axbundle");
    std::error_code ec;
    // A bundle named "Foo" is probed at Foo.axbundle/Info.json. The error_code overload makes a
    // file system error count as absent instead of throwing, and an empty name is not probed.
    if (!name.empty() && std::filesystem::exists(path / "Info.json", ec)) loaded = loadAccessibilityBundle(path.string());
    else loaderLog().info("no accessibility bundle for %{public}s", name.c_str());
  }
  // Runs on failure too, with nil, so a caller waiting on the callback gets its answer.
  if (didLoad) didLoad(loaded);
  return loaded;
}

}  // namespace ax
