#pragma once

#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

#include <string>
#include <vector>

// The fake annotation framework (and the mark-up views over it) that the
// plug-in's tests load into: what the host-interface tables name, recording
// the host calls that matter in fHost.
namespace inktest {

using namespace ax;

class InklayerTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    defineAnnotationHost();
    defineMarkupHost();
  }

  void defineAnnotationHost();
  void defineMarkupHost();
  std::string t(std::string_view key) { return text("com.orvane.Inklayer.axbundle", key); }
  std::string tf(std::string_view key, std::vector<Value> arguments) {
    return localizedStringWithFormat(t(key), arguments);
  }
  static Value rgb(double r, double g, double b) {
    return AXSafeClassFromString("VLColor").send("colorWithRed:green:blue:alpha:", r, g, b, 1.0);
  }
  std::vector<std::string> announcements() const;

  std::vector<std::string> fHost;
};

}  // namespace inktest
