#include "accessibility/common/testing/PluginTest.h"

#include <cstdlib>
#include <filesystem>

namespace ax::testkit {

namespace {

// The build's lib directory: LUMARO_LIB_DIR, else the sibling of
// LUMARO_BIN_DIR or of the test executable's folder.
std::filesystem::path buildLibDirectory() {
  if (const char* lib = std::getenv("LUMARO_LIB_DIR"); lib && *lib) return lib;
  if (const char* bin = std::getenv("LUMARO_BIN_DIR"); bin && *bin) return std::filesystem::path(bin).parent_path() / "lib";
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return exe.parent_path().parent_path() / "lib";
}

}  // namespace

PluginTest::PluginTest() {
  vl::ensureRegistered();
  vl::registerClasses(fRuntime.runtime());
  AXSystemSetAccessibilityBundlesDirectoryPath((buildLibDirectory() / "lumaro" / "AccessibilityBundles").string());
}

PluginTest::~PluginTest() = default;

Value PluginTest::loadBundle(std::string_view name) {
  Value bundle = loadAccessibilityBundleNamed(name);
  EXPECT_FALSE(bundle.isNil()) << "bundle " << name << " did not load from "
                               << AXSystemGetAccessibilityBundlesDirectoryPath();
  return bundle;
}

std::filesystem::path PluginTest::sourceFolder(std::string_view file) {
  std::filesystem::path path(file);
  if (path.is_relative()) path = buildLibDirectory().parent_path() / path;
  return path.lexically_normal().parent_path();
}

Value PluginTest::hostObject(std::string_view className,
                             std::initializer_list<std::pair<const char*, Value>> variables) {
  Value object = make(className);
  EXPECT_FALSE(object.isNil()) << "no class " << className;
  for (const auto& [name, value] : variables)
    if (object.isObject()) object.object()->setVariable(name, value);
  return object;
}

void PluginTest::advance(double seconds) {
  fClock->advance(static_cast<uint64_t>(seconds * 1e9));
  runMainQueue();
}

std::string PluginTest::text(std::string_view bundleIdentifier, std::string_view key, std::string_view table) {
  auto bundle = Bundle::bundleWithIdentifier(bundleIdentifier).as<Bundle>();
  return bundle ? bundle->localizedStringForKey(key, "", table) : std::string();
}

}  // namespace ax::testkit
