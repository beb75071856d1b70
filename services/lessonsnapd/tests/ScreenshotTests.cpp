#include <gmock/gmock.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/log/Log.h"
#include "services/lessonsnapd/Platform/HomeDeck.h"
#include "services/lessonsnapd/Platform/Lessonry/LRKError.h"
#include "services/lessonsnapd/Platform/RenderServer.h"
#include "services/lessonsnapd/Sources/QSNConcreteScreenshotter.h"
#include "services/lessonsnapd/Sources/QSNDisplayAdditions.h"
#include "services/lessonsnapd/Sources/QSNGeometry.h"
#include "services/lessonsnapd/Sources/QSNPrismalBackedScreenshotter.h"
#include "services/lessonsnapd/tests/FakeNotifyCenter.h"
#include "services/lessonsnapd/tests/TestSupport.h"

namespace lessonsnapd {
namespace {

using test::FakeNotifyCenter;
using test::TemporaryRoot;

constexpr double kHuge = std::numeric_limits<double>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ScreenshotSizeFormula, KeepsTheDisplayRatioWithinTheBox) {
  struct Case {
    Size maximum;
    QSNIntegralSize display;
    uint64_t width, height;
  };
  std::vector<Case> cases = {
      {{kHuge, kHuge}, {1170, 2532}, 1170, 2532},  // unbounded: the display itself
      {{500, 500}, {1170, 2532}, 195, 422},        // scale 1: the reduced ratio
      {{10, 10}, {1170, 2532}, 195, 422},          // never below the reduced ratio
      {{1000, 2000}, {1170, 2532}, 780, 1688},     // scale min(5.1, 4.7) = 4
      {{kNaN, 900}, {1170, 2532}, 390, 844},       // a NaN side takes the display's
      {{kHuge, kHuge}, {2532, 1170}, 2532, 1170},  // landscape
      {{100, 100}, {0, 2532}, 0, 0},               // zero area
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display.description() + " max " + std::to_string(c.maximum.width) + "x" +
                 std::to_string(c.maximum.height));
    QSNIntegralSize size = QSNScreenshotSizeFormula().screenshotSizeWithMaximumSize(c.maximum, c.display);
    EXPECT_EQ(size.width(), c.width);
    EXPECT_EQ(size.height(), c.height);
  }
}

TEST(ScreenshotValues, FractionsIntegralSizesAndComposition) {
  QSNFraction ratio(1170, 2532);
  EXPECT_EQ(ratio.greatestCommonDivisor(), 6u);
  EXPECT_EQ(ratio.simplifiedFraction().numerator(), 195u);
  EXPECT_EQ(ratio.simplifiedFraction().denominator(), 422u);
  EXPECT_EQ(QSNFraction(0, 5).simplifiedFraction().denominator(), 1u);
  EXPECT_EQ(QSNFraction().numerator(), 1u);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(QSNFraction(3, 0), "");

  struct Derived : QSNIntegralSize {
    using QSNIntegralSize::QSNIntegralSize;
  };
  QSNIntegralSize a(3, 5), b(3, 5);
  Derived derived(3, 5);
  EXPECT_TRUE(a.isEqual(b));
  EXPECT_FALSE(a.isEqual(derived));
  EXPECT_FALSE(a.isEqual(QSNIntegralSize(5, 3)));
  EXPECT_EQ(a.hash(), size_t(3 ^ 5));
  EXPECT_TRUE(a.rotatedSize().isEqual(QSNIntegralSize(5, 3)));
  EXPECT_THAT(a.description(), ::testing::MatchesRegex("<QSNIntegralSize: 0x[0-9a-f]+ \\{ width = 3, height = 5 \\}>"));
  QSNIntegralSize truncated = QSNIntegralSize::fromFloatingPointSize({231.9, -4});
  EXPECT_EQ(truncated.width(), 231u);
  EXPECT_EQ(truncated.height(), 0u);
  EXPECT_TRUE(truncated.hasZeroArea());

  // The first transform appended is applied first.
  QSNTransformCompositor compositor;
  compositor.appendTransform(AffineTransform::scale(2, 1));
  compositor.appendTransform(AffineTransform::translation(1, 0));
  Point p = compositor.composedTransform().apply({1, 1});
  EXPECT_DOUBLE_EQ(p.x, 3);
  EXPECT_DOUBLE_EQ(p.y, 1);
  EXPECT_EQ(compositor.transforms().size(), 2u);
}

TEST(DisplayAdditions, OrientationFromRotationNames) {
  struct Case {
    const char* native;
    const char* current;
    int orientation;
  };
  std::vector<Case> cases = {{"rot0", "rot0", 1},   {"rot0", "rot90", 3},   {"rot90", "rot90", 2},
                             {"rot0", "rot270", 4}, {"rot180", "rot270", 3}, {"rot0", "rot45", 0},
                             {"rot0", "sideways", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.native) + "+" + c.current);
    TemporaryRoot root;
    test::writeJson(root / "/etc/lumaro/display.json",
                    platform::Value(platform::Dictionary{{"width", 1170}, {"height", 2532}, {"scale", 3},
                                                         {"nativeOrientation", c.native},
                                                         {"currentOrientation", c.current}}));
    auto display = ZQDisplay::mainDisplay();
    ASSERT_TRUE(display);
    EXPECT_EQ(displayAdditions::interfaceOrientation(*display), c.orientation);
    Size size = displayAdditions::sizeInCurrentOrientation(*display);
    bool landscape = c.orientation == 3 || c.orientation == 4;
    EXPECT_EQ(size.width, landscape ? 2532 : 1170);
    EXPECT_EQ(size.height, landscape ? 1170 : 2532);
  }
}

class ScreenshotterTest : public ::testing::Test {
 protected:
  // Runs one request on the main thread and returns what the completion got.
  struct Outcome {
    bool called = false;
    std::optional<platform::Bytes> data;
    std::optional<platform::ipc::Error> error;
  };
  Outcome request(const QSNConcreteScreenshotter& screenshotter, Size box) {
    Outcome outcome;
    screenshotter.fetchScreenshotDataWithMaximumSizeInPixels(
        box, [&](std::optional<platform::Bytes> data, std::optional<platform::ipc::Error> error) {
          outcome.called = true;
          outcome.data = std::move(data);
          outcome.error = std::move(error);
        });
    return outcome;
  }
  std::shared_ptr<QSNDeviceProperties> properties() { return QSNDeviceProperties::create(fCenter); }

  // The render server runs in this process, which the registry lets capture.
  void SetUp() override {
    test::writeJson(fRoot / "/etc/lumaro/identities/capture.json",
                    platform::Value(platform::Dictionary{
                        {"identities", platform::Array{platform::Dictionary{
                                           {"uid", uint64_t(getuid())},
                                           {"entitlements", platform::Dictionary{{kGlobalCaptureEntitlement, true}}}}}}}));
    fRenderServer = startRenderServer();
    ASSERT_TRUE(fRenderServer);
  }
  void TearDown() override {
    if (fRenderServer) fRenderServer->cancel();
  }

  TemporaryRoot fRoot;
  FakeNotifyCenter fCenter;
  std::shared_ptr<platform::ipc::Listener> fRenderServer;
};

TEST_F(ScreenshotterTest, BlankedOrLockedScreensAreRefused) {
  fRoot.writeDisplay(120, 240, 2);
  {
    fCenter.states[kHasBlankedScreenNotifyKey] = 1;
    QSNConcreteScreenshotter screenshotter(properties());
    Outcome off = request(screenshotter, {100, 100});
    ASSERT_TRUE(off.called && off.error);
    EXPECT_EQ(off.error->domain, kLRKErrorDomain);
    EXPECT_EQ(off.error->code, 102);
    EXPECT_FALSE(off.data);

    // The screen comes on through the notification; then the lock counts.
    fCenter.post(kHasBlankedScreenNotifyKey, 0);
    test::writeText(fRoot / "/var/run/lumaro/notify/com.orvane.homedeck.deviceLocked", "1\n");
    fCenter.post(kLQSLockStateNotifyKey, 1);
    ASSERT_TRUE(test::runMainUntil([&] { return screenshotter.deviceProperties()->isScreenOn() &&
                                                screenshotter.deviceProperties()->isLocked(); }));
    Outcome locked = request(screenshotter, {100, 100});
    ASSERT_TRUE(locked.error);
    EXPECT_EQ(locked.error->code, 107);
  }
  EXPECT_EQ(fCenter.cancelled, 2);  // both registrations ended with the object

  // A failed blanked-screen registration leaves the screen off for good.
  fCenter.states.clear();
  fCenter.failing = {kHasBlankedScreenNotifyKey};
  std::filesystem::remove(fRoot / "/var/run/lumaro/notify/com.orvane.homedeck.deviceLocked");
  QSNConcreteScreenshotter screenshotter(properties());
  EXPECT_EQ(screenshotter.deviceProperties()->screenStateNotificationToken(), -1);
  Outcome outcome = request(screenshotter, {100, 100});
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, 102);
}

TEST_F(ScreenshotterTest, EmptyBoxesGiveNeitherDataNorError) {
  // No display: a capture would fail with 120, so none is attempted.
  QSNConcreteScreenshotter screenshotter(properties());
  std::vector<Size> boxes = {{0, 500}, {1e-17, 500}, {500, DBL_EPSILON}, {-0.0, 500}, {-1e-17, 500}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(std::to_string(box.width) + "x" + std::to_string(box.height));
    Outcome outcome = request(screenshotter, box);
    EXPECT_TRUE(outcome.called);
    EXPECT_FALSE(outcome.data);
    EXPECT_FALSE(outcome.error);
  }
}

TEST_F(ScreenshotterTest, BoxesThatAreNoSizeAreErrors) {
  fRoot.writeDisplay(1170, 2532, 3);
  QSNConcreteScreenshotter screenshotter(properties());
  std::vector<Size> boxes = {{-5, 500}, {kNaN, 500}, {500, kNaN}, {INFINITY, 500}, {500, -INFINITY}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(std::to_string(box.width) + "x" + std::to_string(box.height));
    Outcome outcome = request(screenshotter, box);
    EXPECT_TRUE(outcome.called);
    EXPECT_FALSE(outcome.data);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, 120);
  }
}

TEST_F(ScreenshotterTest, CaptureWithoutADisplayFailsWith120) {
  platform::log::Capture capture;
  QSNConcreteScreenshotter screenshotter(properties());
  Outcome outcome = request(screenshotter, {500, 500});
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, 120);
  EXPECT_TRUE(capture.contains("Could not take screenshot because the display is nil"));
}

TEST_F(ScreenshotterTest, PortraitScreenFitsTheBoxAsJpeg) {
  fRoot.writeDisplay(1170, 2532, 3);
  QSNConcreteScreenshotter screenshotter(properties());
  Outcome outcome = request(screenshotter, {500, 500});
  ASSERT_TRUE(outcome.data);
  EXPECT_FALSE(outcome.error);
  auto picture = test::decodeJpeg(*outcome.data);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 231u);  // 1170 × 500 / 2532 = 231.04
  EXPECT_EQ(picture->height, 500u);
  EXPECT_EQ(test::quadrants(*picture), "RGBW");
}

TEST_F(ScreenshotterTest, BoxLargerThanTheScreenKeepsFullSize) {
  fRoot.writeDisplay(120, 240, 2);
  QSNConcreteScreenshotter screenshotter(properties());
  Outcome outcome = request(screenshotter, {5000, 5000});
  ASSERT_TRUE(outcome.data);
  auto picture = test::decodeJpeg(*outcome.data);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 120u);
  EXPECT_EQ(picture->height, 240u);
}

TEST_F(ScreenshotterTest, OrientationsTurnThePictureUpright) {
  struct Case {
    const char* rotation;
    size_t width, height;
    const char* quadrants;  // top left, top right, bottom left, bottom right
  };
  // The native frame shows red, green / blue, white.
  std::vector<Case> cases = {{"rot0", 120, 240, "RGBW"},
                             {"rot180", 120, 240, "WBGR"},
                             {"rot90", 240, 120, "BRWG"},
                             {"rot270", 240, 120, "GWRB"}};
  QSNConcreteScreenshotter screenshotter(properties());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    fRoot.writeDisplay(120, 240, 2, c.rotation);
    Outcome outcome = request(screenshotter, {1000, 1000});
    ASSERT_TRUE(outcome.data);
    auto picture = test::decodeJpeg(*outcome.data);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    EXPECT_EQ(test::quadrants(*picture), c.quadrants);
  }
}

TEST_F(ScreenshotterTest, RefusedSnapshotIsAnErrorNotABlackPicture) {
  fRoot.writeDisplay(120, 240, 2);
  std::filesystem::remove(fRoot / "/etc/lumaro/identities/capture.json");
  platform::log::Capture log;
  QSNConcreteScreenshotter screenshotter(properties());
  Outcome outcome = request(screenshotter, {1000, 1000});
  EXPECT_FALSE(outcome.data);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, 120);
  EXPECT_TRUE(log.contains("the render server did not draw the snapshot"));
}

TEST_F(ScreenshotterTest, DisplayContentsFromAPictureUnderTheRoot) {
  test::writeBytes(fRoot / "/var/display/frame.png", test::solidPng(30, 60, 200, 0, 200));
  test::writeJson(fRoot / "/etc/lumaro/display.json",
                  platform::Value(platform::Dictionary{{"width", 120}, {"height", 240}, {"scale", 2},
                                                       {"contents", "/var/display/frame.png"}}));
  QSNConcreteScreenshotter screenshotter(properties());
  Outcome outcome = request(screenshotter, {60, 60});
  ASSERT_TRUE(outcome.data);
  auto picture = test::decodeJpeg(*outcome.data);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 30u);
  EXPECT_EQ(picture->height, 60u);
  const uint8_t* p = picture->at(15, 30);
  EXPECT_NEAR(p[0], 200, 40);
  EXPECT_LT(p[1], 60);
  EXPECT_NEAR(p[2], 200, 40);
}

TEST_F(ScreenshotterTest, CaptureBufferRowsAndPages) {
  fRoot.writeDisplay(1170, 2532, 3);
  QSNPrismalBackedScreenshotter screenshotter;
  std::optional<platform::ipc::Error> error;
  auto raw = screenshotter.makeRawPrismalZRImageScreenshotWithIsSecure(true, {231, 500}, &error);
  ASSERT_TRUE(raw);
  EXPECT_FALSE(error);
  EXPECT_EQ(raw->bytesPerRow(), 960u);  // 231 × 4 = 924, rounded up to 64
  EXPECT_EQ(raw->bitmapInfo(), kBitmapPremultipliedFirstLittle);
  EXPECT_EQ(raw->width(), 231u);

  // A size no buffer can take fails with 120 and the buffer's line.
  platform::log::Capture capture;
  EXPECT_FALSE(screenshotter.makeRawPrismalZRImageScreenshotWithIsSecure(true, {0, 500}, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 120);
  EXPECT_TRUE(capture.contains("Could not take screenshot because PixelsheetCreate() returned NULL"));
}

}  // namespace
}  // namespace lessonsnapd
