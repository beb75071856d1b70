/*
 * Runs the view against the real layer package on a manual clock, so that timed removal can be
 * tested without waiting. Each test sets view properties, starts the animation and then inspects
 * the layer tree by index path: {0} is the halo, {1} the lasers, {1, 0} the replicator, {1, 0, 0}
 * its content and {2} the spotlight. Removals are queued on the main queue and take place only
 * when a test calls runDueMainWork().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "extensions/StageRays/StageRaysView.h"
#include "platform/layerkit/MediaTime.h"

namespace {

using zq::LayerRef;
using zq::Point;

// The clock is declared before the view, so it is in place when the view is built and outlives it.
class StageRaysViewTest : public ::testing::Test {
 protected:
  void SetUp() override { fView.setBounds(zq::makeRect(0, 0, 390, 844)); }
  // Moves far past the 5.7 s lifetime and runs what is due, so that no removal left by this test
  // is counted by runDueMainWork() in the next one.
  void TearDown() override {
    fClock.advance(60);
    zq::runDueMainWork();
  }
  // Returns the root of this start, since lasersLayer() refers to the latest one.
  LayerRef start(int64_t zIndex = 0) {
    fView.setZIndex(zIndex);
    fView.startAnimation();
    return fView.lasersLayer();
  }
  // Passes a null root through as null, so a failed start shows up as a missing layer and not as a
  // crash in this helper.
  static LayerRef at(const LayerRef& l, std::initializer_list<size_t> path) {
    return l ? l->sublayerAtPath(path) : nullptr;
  }

  zq::ManualMediaClock fClock{2000};
  StageRaysView fView;
};

// Starts with z index 2, which is outside effectedZIndexes(), to show that the index has no
// influence on the layer chosen. The centre of 390 x 844 is {195, 422}, and the focus point {100,
// 200} flips to {100, 644}.
TEST_F(StageRaysViewTest, AnyZIndexPlaysLayerZeroLaidOutOnTheFocusPoint) {
  EXPECT_EQ(StageRaysView::effectedZIndexes(), (std::set<int64_t>{0}));
  fView.setFocusPoint({100, 200});  // before the start: used by it
  LayerRef root = start(2);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "lasers");
  EXPECT_EQ(root->superlayer(), fView.layer());
  EXPECT_EQ(root->beginTime, 2000);
  EXPECT_EQ(root->position(), (Point{195, 422}));
  EXPECT_EQ(root->bounds(), zq::makeRect(0, 0, 390, 844));
  EXPECT_TRUE(root->geometryFlipped);
  EXPECT_FALSE(root->allowsGroupOpacity);
  EXPECT_FALSE(root->allowsGroupBlending);

  LayerRef halo = at(root, {0}), lasers = at(root, {1}), replicator = at(root, {1, 0});
  LayerRef content = at(root, {1, 0, 0}), spotlight = at(root, {2});
  EXPECT_DOUBLE_EQ(halo->bounds().size.width, 979.04);  // 1.16 x the height, whatever the width
  EXPECT_EQ(halo->bounds().size.width, halo->bounds().size.height);
  EXPECT_EQ(lasers->bounds(), zq::makeRect(0, 0, 390, 844));
  EXPECT_EQ(lasers->position(), (Point{195, 422}));
  EXPECT_EQ(replicator->bounds(), zq::makeRect(0, 0, 390, 844));
  EXPECT_EQ(content->position(), (Point{195, 422}));
  EXPECT_EQ(spotlight->bounds(), zq::makeRect(0, 0, 0, 0));
  for (const auto& l : {halo, replicator, spotlight}) EXPECT_EQ(l->position(), (Point{100, 644}));
}

TEST_F(StageRaysViewTest, LasersFlickerForEver) {
  LayerRef lasers = at(start(), {1});
  // A single animation means that the package brings none of its own on this layer.
  ASSERT_EQ(lasers->animations().size(), 1u);
  EXPECT_EQ(lasers->animations()[0].first, "");  // added with no key
  auto flicker = std::dynamic_pointer_cast<zq::ZQBasicAnimation>(lasers->animations()[0].second);
  ASSERT_TRUE(flicker);
  EXPECT_EQ(flicker->keyPath, "opacity");
  EXPECT_EQ(flicker->frameInterval, 0.01666666667);
  EXPECT_EQ(flicker->fromValue, zq::Value(0.0));
  EXPECT_EQ(flicker->toValue, zq::Value(1.0));
  EXPECT_EQ(flicker->duration, 0.012000000104308128);
  EXPECT_EQ(flicker->beginTimeMode, zq::kZQAnimationAbsolute);
  // The flicker has no end of its own; it stops being seen when the root is removed.
  EXPECT_EQ(flicker->repeatCount, std::numeric_limits<float>::infinity());
  EXPECT_EQ(flicker->timingFunction->name(), zq::kZQMediaTimingFunctionDefault);
}

TEST_F(StageRaysViewTest, FocusMovesJumpTheThreeLayers) {
  LayerRef root = start();
  LayerRef halo = at(root, {0}), replicator = at(root, {1, 0}), spotlight = at(root, {2});
  // Counted after the start, because the start sets positions outside a transaction with disabled
  // actions. Only the difference made by the focus move matters.
  const int actions = halo->implicitActionCount() + replicator->implicitActionCount() + spotlight->implicitActionCount();
  const Point before = halo->position();

  // A new view's focus point is {0, 0}, so this takes the early return in setFocusPoint().
  fView.setFocusPoint({0, 0});  // the stored point: nothing moves
  EXPECT_EQ(halo->position(), before);

  fView.setFocusPoint({100, 200});
  for (const auto& l : {halo, replicator, spotlight}) EXPECT_EQ(l->position(), (Point{100, 644}));
  EXPECT_EQ(halo->implicitActionCount() + replicator->implicitActionCount() + spotlight->implicitActionCount(),
            actions);
  EXPECT_EQ(at(root, {1})->position(), (Point{195, 422}));  // the lasers group stays
}

// Two views with equal bounds and focus but different orientations have to produce the same
// layout.
TEST_F(StageRaysViewTest, OrientationChangesNothing) {
  StageRaysView other;
  other.setBounds(fView.bounds());
  other.setMessageOrientation(1);
  other.setFocusPoint({30, 40});
  other.startAnimation();
  fView.setMessageOrientation(0);
  fView.setFocusPoint({30, 40});
  LayerRef a = start(), b = other.lasersLayer();
  // These paths cover all the layers that startAnimation() looks up below the root.
  for (auto path : {std::initializer_list<size_t>{0}, {1}, {1, 0}, {1, 0, 0}, {2}}) {
    EXPECT_EQ(at(a, path)->position(), at(b, path)->position());
    EXPECT_EQ(at(a, path)->bounds(), at(b, path)->bounds());
    EXPECT_EQ(at(a, path)->transform(), at(b, path)->transform());
  }
}

// The first root starts at 2000 and is due at 2005.7; the second starts at 2002 and is due at
// 2007.7. At 2005.7 one removal runs and the second root stays until stopAnimation() takes it.
TEST_F(StageRaysViewTest, EachRootGoesAfterItsOwnTimeOrAtStop) {
  fView.stopAnimation();  // before any start: nothing happens
  LayerRef first = start();
  fClock.set(2002);
  LayerRef second = start();
  EXPECT_EQ(fView.layer()->sublayers().size(), 2u);
  EXPECT_EQ(fView.lasersLayer(), second);
  fClock.set(2005.7);
  EXPECT_EQ(zq::runDueMainWork(), 1u);
  EXPECT_FALSE(first->superlayer());
  EXPECT_TRUE(second->superlayer());
  fView.stopAnimation();
  EXPECT_FALSE(second->superlayer());
  EXPECT_FALSE(fView.lasersLayer());
  fClock.set(2007.7);
  // The count is 1 because stopAnimation() does not cancel the scheduled removal.
  EXPECT_EQ(zq::runDueMainWork(), 1u);  // the removal of a removed root is harmless
}

}  // namespace
