// The shipped module, loaded by the extension host: every host, the test
// runner included, gets the preferred-extension alert.
#include <gtest/gtest.h>

#include "extensions/streamsheet/tests/TestSupport.h"
#include "platform/extensionhost/ExtensionHost.h"

using namespace streamsheet;
using namespace streamsheet_test;

TEST(StreamsheetModule, ShippedModuleAlwaysShowsThePreferredAlert) {
  TemporaryRoot root;
  ExtensionRegistry::shared().reset();
  Presenter::shared().clear();
  auto preferred = std::make_shared<QNExtension>("ext.b", "com.other.cast.ui", "Cast");
  ExtensionRegistry::shared().install("com.orvane.broadcast-services-setupui", preferred);

  auto main = platform::dispatch::Queue::serial("test.main");
  std::string error;
  auto extension = platform::extensionhost::Extension::load(
      {STREAMSHEET_MODULE, "com.orvane.Capturio.streamsheet", "com.orvane.broadcast-picker"}, main, &error);
  ASSERT_TRUE(extension) << error;
  auto principal = extension->makePrincipalAs<RemoteViewControllerProtocol>();
  ASSERT_TRUE(principal);
  auto host = std::make_shared<FakeHost>();
  // The preferred extension is named by its identifier "ext.b", not by its bundle identifier; the
  // alert then shows its display name, "Cast".
  platform::Dictionary info{{"GXBroadcastExtensionKeyExtensionHostInfoAppName", platform::Value("Runner")},
                            {"GXBroadcastExtensionKeyExtensionHostInfoPreferredExtension", platform::Value("ext.b")}};
  // The request must begin before the view life cycle, which works on the session kept here. The
  // signing identifier is the test runner's, and the shipped module still has to ask.
  principal->beginRequest({makeDataItem("GXBroadcastExtensionKeyExtensionHostInfo", platform::Value(info))},
                          "com.orvane.capturio.CapturioTestRunnerLumaro", host);
  auto controller = principal->viewController();
  main.sync([&] {
    controller->viewDidLoad();
    controller->viewDidAppear(true);
  });
  // The alert comes some time after viewDidAppear returns, so the test waits for it. The module's
  // presentations arrive in the same Presenter that the test reads.
  ASSERT_TRUE(Presenter::shared().waitFor([] { return !Presenter::shared().presented<VLAlertController>().empty(); }));
  auto alert = Presenter::shared().presented<VLAlertController>()[0];
  EXPECT_EQ(alert->message, "Runner would like to broadcast with Cast.");
  main.sync([&] { alert->tap("Cancel"); });
  ASSERT_TRUE(Presenter::shared().waitFor([&] { return !host->reports().empty(); }));
  EXPECT_TRUE(host->reports()[0].cancelled);
  // Cancelling ends the flow before the extension is asked for its view controller.
  EXPECT_EQ(preferred->instantiations(), 0);
}
