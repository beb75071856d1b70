#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

namespace {

using namespace ax;

class ElementTreeTest : public testkit::PluginTest {};

TEST_F(ElementTreeTest, DumpsElementsContainersAndVisibleSubviews) {
  Value window = vl::makeView("VLView", makeRect(0, 0, 320, 480));
  Value label = vl::makeView("VLLabel", makeRect(10, 10, 100, 20));
  label.send("setText:", "Title");
  Value hidden = vl::makeView("VLLabel", makeRect(0, 0, 1, 1));
  hidden.send("setHidden:", true);
  Value group = vl::makeView("VLView", makeRect(0, 100, 320, 50));
  Value element = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {group});
  element.send("setAccessibilityLabel:", "Item");
  element.send("setAccessibilityValue:", "3");
  element.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton);
  element.send("setAccessibilityFrame:", makeRect(5, 105, 40, 40));
  group.send("setAccessibilityElements:", makeArray({element}));
  group.send("setAccessibilityContainerType:", vl::VLAccessibilityContainerTypeSemanticGroup);
  vl::addSubview(window, label);
  vl::addSubview(window, hidden);
  vl::addSubview(window, group);
  EXPECT_EQ(testkit::dumpElementTree(window),
            "VLLabel \"Title\" traits=staticText frame={10, 10, 100, 20}\n"
            "VLView container=semanticGroup\n"
            "  VLAccessibilityElement \"Item\" value=\"3\" traits=button frame={5, 105, 40, 40}\n");
}

}  // namespace
