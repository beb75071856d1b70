#pragma once

#include "accessibility/Mediamart/tests/FakeStoreHost.h"
#include "accessibility/common/testing/PluginTest.h"
#include "platform/axruntime/Safe.h"

// A runtime with the store framework's fake host (the store application
// first, so it is the shared application) and the plug-in loaded.
class MediamartTest : public ax::testkit::PluginTest {
 protected:
  static constexpr const char* kMediamart = "com.orvane.Mediamart.axbundle";

  void SetUp() override {
    storetest::declareStoreHost();
    ax::AXSafeClassFromString("VKApplication").send("sharedApplication");
    loadBundle("Mediamart");
  }

  std::string text(std::string_view key) { return PluginTest::text(kMediamart, key); }
  using PluginTest::text;
};
