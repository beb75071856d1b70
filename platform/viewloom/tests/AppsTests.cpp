#include "platform/viewloom/Apps.h"
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Strings.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;
using namespace vl;

class AppsTest : public ::testing::Test {
 protected:
  void SetUp() override { vl::ensureRegistered(); }
  ScopedRuntime fRuntime;
};

TEST_F(AppsTest, PhotoDescriptionIsWhatTheAnalysisFoundInTheBitmap) {
  Value bitmap = make("VJImage");
  EXPECT_TRUE(VLAXPhotoDescriptionString(bitmap, 6).isNil()) << "nothing found";
  bitmap.send("setAnalysisDescription:", "A dog on a beach");
  Value image = make("VLImage");
  image.send("setVJImage:", bitmap);
  EXPECT_EQ(plainText(VLAXPhotoDescriptionString(image.send("VJImage"), 6)), "A dog on a beach");
  EXPECT_TRUE(VLAXPhotoDescriptionString(image, 6).isNil()) << "an image is no bitmap";
  EXPECT_TRUE(VLAXPhotoDescriptionString(Value(), 6).isNil());
}

TEST_F(AppsTest, IdiomSortPriorityAndStatusBarOrientation) {
  EXPECT_TRUE(AXDeviceIsPhoneIdiom());
  AssistiveState::shared().devicePad = true;
  EXPECT_FALSE(AXDeviceIsPhoneIdiom());

  Value action = make("VLAccessibilityCustomAction");
  EXPECT_EQ(action.send("sortPriority").integerValue(), AXCustomActionSortPriorityDefault);
  action.send("setSortPriority:", AXCustomActionSortPriorityDelete);
  EXPECT_EQ(action.send("sortPriority").integerValue(), AXCustomActionSortPriorityDelete);

  Value app = AXSafeClassFromString("VLApplication").send("sharedApplication");
  EXPECT_EQ(app.send("statusBarOrientation").integerValue(), 1);
  app.send("setStatusBarOrientation:", int64_t{3});
  EXPECT_EQ(app.send("statusBarOrientation").integerValue(), 3);
}

}  // namespace
