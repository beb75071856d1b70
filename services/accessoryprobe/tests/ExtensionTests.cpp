// The extension module as the extension host loads it, on a system without
// an accessory-port controller.
#include <gtest/gtest.h>

#include "platform/extensionhost/ExtensionHost.h"
#include "services/accessoryprobe/Probeweave/YKDiagnosticController.h"

TEST(AccessoryprobeExtension, HostRunsATest) {
  std::string error;
  auto extension = platform::extensionhost::Extension::load(
      {ACCESSORYPROBE_MODULE, "com.orvane.accessoryprobe", "com.orvane.Probeweave.extension"},
      platform::dispatch::Queue::serial("accessoryprobe.tests.main"), &error);
  ASSERT_TRUE(extension) << error;

  auto refused = extension->makePrincipalAs<probeweave::YKDiagnosticController>();
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->setupWithParameters({{"challenge", "AAEC"}, {"keyIndex", 2}}));

  auto controller = extension->makePrincipalAs<probeweave::YKDiagnosticController>();
  ASSERT_TRUE(controller);
  ASSERT_TRUE(controller->setupWithParameters({{"challenge", "AAEC"}, {"keyIndex", 1}}));
  controller->start();
  EXPECT_TRUE(controller->isFinished());
  EXPECT_EQ(controller->result().statusCode, -3);  // no controller on port 1 here
  EXPECT_FALSE(controller->result().data);
}
