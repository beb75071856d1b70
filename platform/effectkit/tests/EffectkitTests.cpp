#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/effectkit/Bundle.h"
#include "platform/effectkit/EffectHost.h"

namespace jb {
namespace {

namespace fs = std::filesystem;

TEST(BundleTest, FindsOnlyPlainResourcesBesideTheModule) {
  const fs::path dir = fs::temp_directory_path() / ("effectkit-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "Fx.resources" / "Pack.ca");
  std::ofstream(dir / "Fx.resources" / "Sound.m4r") << "x";
  std::ofstream(dir / "secret.m4r") << "x";
  Bundle bundle(dir / "Fx.so");
  EXPECT_EQ(bundle.resourcesPath(), dir / "Fx.resources");

  URL sound = bundle.URLForResource("Sound", "m4r");
  ASSERT_TRUE(sound);
  EXPECT_EQ(*sound, dir / "Fx.resources" / "Sound.m4r");
  EXPECT_TRUE(bundle.URLForResource("Pack", "ca"));  // a package folder
  struct Case {
    const char* name;
    const char* extension;
  } refused[] = {{"Missing", "m4r"}, {"../secret", "m4r"}, {"..", "m4r"}, {"Sound", "m4r/.."}, {"", "m4r"}, {"Sound", ""}};
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.name) + "." + c.extension);
    EXPECT_FALSE(bundle.URLForResource(c.name, c.extension));
  }
  fs::remove_all(dir);
}

TEST(BundleTest, BundleOfAnAddressIsTheObjectThatHoldsIt) {
  static int here = 0;
  auto bundle = Bundle::bundleForAddress(&here);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->modulePath(), fs::canonical("/proc/self/exe"));
}

TEST(EffectHostTest, AnEffectWithoutViewClassIsNotPresented) {
  EXPECT_FALSE(present(std::make_unique<JBFullScreenEffect>(), {10, 10}, {0, 0}, 0));
  EXPECT_FALSE(present(nullptr, {10, 10}, {0, 0}, 0));
}

}  // namespace
}  // namespace jb
