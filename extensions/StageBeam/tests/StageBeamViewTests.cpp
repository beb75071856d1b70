/*
 * Drives a StageBeamView through its public interface and inspects the layer tree, springs,
 * display link and animations it produces. The fixture replaces the sources of time and
 * randomness: start plays the effect and returns its root layer, frame advances the clock and
 * renders once, and at finds a layer by child indexes. Delayed removals wait for runDueMainWork,
 * so a test decides separately when frames and removals happen. Each test gets a fresh view, but
 * the random source, the main work queue and the scheduled links outlive it, and TearDown has to
 * clear them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "extensions/StageBeam/StageBeam.h"
#include "extensions/StageBeam/StageBeamView.h"
#include "platform/layerkit/MediaTime.h"
#include "platform/layerkit/Random.h"

namespace {

using zq::LayerRef;
using zq::Point;

// Many literals below follow from this size: the centre is (195, 422), and a focus y of 200 flips
// to 844 - 200 = 644.
constexpr double kW = 390;
constexpr double kH = 844;

class StageBeamViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Queued numbers are handed out in the order of the draws and 7 stands in once the queue is
    // empty, so a test can fix the first draws and ignore the rest.
    fPreviousRandom = zq::setRandomSource([this] {
      uint32_t r = fRandom.empty() ? 7 : fRandom.front();
      if (!fRandom.empty()) fRandom.pop_front();
      return r;
    });
    // Bounds and focus point are set before any start because the layout and the springs' starting
    // values are taken from them.
    fView.setBounds(zq::makeRect(0, 0, kW, kH));
    fView.setFocusPoint({100, 200});
  }
  // Order matters: the link is stopped first, then the clock jumps past the 5.7 s delay so that
  // removals still queued run while the view exists. The random source is restored because the
  // installed lambda captures this fixture.
  void TearDown() override {
    fView.stopAnimation();
    fClock.advance(60);
    zq::runDueMainWork();
    zq::setRandomSource(fPreviousRandom);
  }
  // The z index and orientation must be set before startAnimation, which picks the layer and
  // mirrors the beams from them. After a second call the returned root is the newer one.
  LayerRef start(int64_t zIndex, int8_t orientation = 0) {
    fView.setZIndex(zIndex);
    fView.setMessageOrientation(orientation);
    fView.startAnimation();
    return fView.spotlightLayer();
  }
  // Each number in the path picks a child one level further down, so {2, 0} is the first child of
  // the root's third child. A null root gives null instead of a crash.
  static LayerRef at(const LayerRef& l, std::initializer_list<size_t> path) {
    return l ? l->sublayerAtPath(path) : nullptr;
  }
  // The clock moves before rendering so that the callback sees the elapsed time. Queued removals
  // are not run here, so roots stay attached however far the clock goes.
  void frame(double seconds) {
    fClock.advance(seconds);
    zq::ZQDisplayLink::renderFrame();
  }

  // Members are destroyed in reverse order, so declaring the clock before the view keeps it alive
  // until the view is gone.
  zq::ManualMediaClock fClock{1000};
  std::deque<uint32_t> fRandom;
  std::function<uint32_t()> fPreviousRandom;
  StageBeamView fView;
};

TEST_F(StageBeamViewTest, PlaysZIndexesZeroAndThree) {
  EXPECT_EQ(StageBeamView::effectedZIndexes(), (std::set<int64_t>{0, 3}));
  StageBeam effect;
  ASSERT_NE(effect.effectViewClass(), nullptr);
  EXPECT_EQ(effect.effectViewClass()->name, "StageBeamView");
  EXPECT_EQ(effect.effectViewClass()->effectedZIndexes(), (std::set<int64_t>{0, 3}));
  EXPECT_NE(dynamic_cast<StageBeamView*>(effect.effectViewClass()->make().get()), nullptr);
}

TEST_F(StageBeamViewTest, ZIndexZeroShowsItsLayerWithoutSpringsAndRemovesItAfterItsTime) {
  LayerRef root = start(0);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "glow");
  EXPECT_EQ(root->superlayer(), fView.layer());
  EXPECT_EQ(root->position(), (Point{195, 422}));
  EXPECT_EQ(root->bounds(), zq::makeRect(0, 0, kW, kH));
  EXPECT_TRUE(root->geometryFlipped);
  EXPECT_FALSE(root->allowsGroupOpacity);
  EXPECT_FALSE(root->allowsGroupBlending);
  EXPECT_EQ(root->beginTime, 1000);  // media time in the view layer's time
  EXPECT_FALSE(fView.displayLink());
  EXPECT_FALSE(fView.elasticFunctionPositionY());
  EXPECT_EQ(zq::ZQDisplayLink::scheduledCount(), 0u);

  // One millisecond before the deadline nothing may be due. The next step sets the clock to 1005.7
  // outright instead of adding 0.001, which could miss the deadline by a rounding error.
  fClock.advance(5.699);
  EXPECT_EQ(zq::runDueMainWork(), 0u);
  EXPECT_EQ(root->superlayer(), fView.layer());
  fClock.set(1005.7);
  EXPECT_EQ(zq::runDueMainWork(), 1u);
  EXPECT_FALSE(root->superlayer());
  EXPECT_TRUE(fView.layer()->sublayers().empty());
}

TEST_F(StageBeamViewTest, ZIndexThreeLaysOutTheSpotlight) {
  // The first draw after a start seeds the dust emitter; it is checked at the end of the dust
  // block.
  fRandom = {0xdeadbeef};
  LayerRef root = start(3);
  ASSERT_TRUE(root);
  for (auto path : {std::initializer_list<size_t>{0}, {0, 0}}) {
    LayerRef l = at(root, path);
    EXPECT_EQ(l->position(), (Point{195, 422}));
    EXPECT_EQ(l->bounds(), zq::makeRect(0, 0, kW, kH));
  }
  // The flipped focus point.
  EXPECT_EQ(fView._flippedFocusPoint(), (Point{100, 644}));
  for (auto path : {std::initializer_list<size_t>{0, 0, 0}, {2}, {1, 0}}) EXPECT_EQ(at(root, path)->position(), (Point{100, 644}));

  auto dust = std::dynamic_pointer_cast<zq::ZQEmitterLayer>(at(root, {1}));
  ASSERT_TRUE(dust);
  EXPECT_EQ(dust->valueForKeyPath("emitterSize.width"), zq::Value(kW));
  EXPECT_EQ(dust->valueForKeyPath("emitterSize.height"), zq::Value(kH));
  EXPECT_EQ(dust->emitterPosition, (Point{195, 422}));
  EXPECT_EQ(dust->position(), (Point{195, 422}));
  EXPECT_EQ(dust->bounds(), zq::makeRect(0, 0, kW, kH));
  // The f suffix is needed: 184.3296 has no exact binary form, so a double literal would not equal
  // the value rounded to float.
  EXPECT_EQ(dust->emitterCells[0]->birthRate, 184.3296f);
  EXPECT_EQ(dust->emitterCells[0]->contentsScale, 10);
  EXPECT_EQ(dust->seed, 0xdeadbeefu);

  auto y = fView.elasticFunctionPositionY();
  auto x = fView.elasticFunctionPositionX();
  ASSERT_TRUE(y && x);
  // The vertical spring starts on its target, so nothing moves until the focus point does. The
  // horizontal one holds an offset from the focus x, hence 0 and not 100.
  EXPECT_EQ(y->output(), 644);
  EXPECT_EQ(y->input(), 644);
  EXPECT_EQ(y->tension(), 90);
  EXPECT_EQ(y->friction(), 18);
  EXPECT_EQ(x->output(), 0);
  EXPECT_EQ(x->tension(), 60);
  EXPECT_EQ(x->friction(), 10);
  ASSERT_TRUE(fView.displayLink());
  // Taking the start time as the last time makes the first frame measure from the start rather
  // than from zero.
  EXPECT_EQ(fView.elasticLastTime(), 1000);
  EXPECT_EQ(fView.elasticRemainingTime(), 0);
}

TEST_F(StageBeamViewTest, OrientationMirrorsTheBeams) {
  struct Case {
    int8_t orientation;
    double scaleX;
    double focusY;  // flipped y = 844 - focusY
    double degrees;
  } cases[] = {
      {0, -0.65, 0, 360 - -2.0},    // spotlight at the screen height: a = -2
      {1, 0.65, 0, -2},
      {0, -0.65, 844, 360 - 14.0},  // at 0: a = 14
      {-1, 0.65, 844, 14},
  };
  // Stopping first drops the previous root and link, so each case starts its vertical spring at
  // the new focus point instead of trailing from the old one.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    fView.stopAnimation();
    fView.setFocusPoint({100, c.focusY});
    LayerRef root = start(3, c.orientation);
    for (auto path : {std::initializer_list<size_t>{2, 0}, {1, 0, 0}})
      EXPECT_EQ(at(root, path)->transform(), zq::ZQTransform3DMakeScale(c.scaleX, 0.65, 0.65));
    frame(1.0 / 60);
    // Angles such as 362 degrees are kept unreduced: sine and cosine of 362 and 2 degrees can
    // differ in the last bits, and the matrices are compared exactly.
    const auto rotation = zq::ZQTransform3DMakeRotation(c.degrees * 0.017453292519943295, 0, 0, 1);
    EXPECT_EQ(at(root, {2})->transform(), rotation);
    EXPECT_EQ(at(root, {1, 0})->transform(), rotation);
  }
}

TEST_F(StageBeamViewTest, FirstFrameSitsOnTheFocusPointWithoutImplicitActions) {
  fRandom = {0, 250};  // seed, then the frame's draw: 250 mod 200 - 100 = -50
  LayerRef root = start(3);
  LayerRef ringParent = at(root, {0, 0, 0});
  LayerRef beamParent0 = at(root, {2});
  // The baseline is read after the start, so the comparison covers the frame alone. An implicit
  // action would animate towards each new position and make the layers lag behind the springs.
  const int actions = ringParent->implicitActionCount();
  const int beamActions = beamParent0->implicitActionCount();
  frame(1.0 / 60);
  // The remainder lies in 0 to 199, so the factor ranges from -100 to 99.
  EXPECT_EQ(fView.randomNumber(), -50);
  for (auto path : {std::initializer_list<size_t>{0, 0, 0}, {2}, {1, 0}}) EXPECT_EQ(at(root, path)->position(), (Point{100, 644}));
  EXPECT_EQ(ringParent->implicitActionCount(), actions);
  EXPECT_EQ(beamParent0->implicitActionCount(), beamActions);  // position and rotation set without actions
}

TEST_F(StageBeamViewTest, SpringsStepInFixedMillisecondsAndCarryTheRest) {
  start(3);
  fView.setFocusPoint({100, 300});  // flipped y 544: the vertical spring moves
  fView.setFocusPoint({100, 300});  // the stored point: nothing changes

  // The follower is copied by value, so stepping the reference leaves the view's own spring
  // untouched. Both then have to agree exactly after the same number of steps.
  JBElasticFunction reference = *fView.elasticFunctionPositionY();
  reference.setInput(544);
  reference.step();
  reference.step();
  // 0.0025 s holds two whole steps of 0.001 s; the other 0.0005 s is carried to the next frame.
  // Dropping it would make the motion depend on the frame rate.
  frame(0.0025);
  EXPECT_EQ(fView.elasticFunctionPositionY()->input(), 544);
  EXPECT_EQ(fView.elasticFunctionPositionY()->output(), reference.output());
  // The elapsed time is a difference of clock values near 1000, which loses low bits, so the
  // remainder is compared with a tolerance.
  EXPECT_NEAR(fView.elasticRemainingTime(), 0.0005, 1e-9);
  EXPECT_EQ(fView.elasticLastTime(), 1000.0025);
  EXPECT_EQ(at(fView.spotlightLayer(), {0, 0, 0})->position().y, reference.output());

  // The carried half step completes the next step: 0.0005 + 0.0006 = 1 step.
  reference.step();
  frame(0.0006);
  EXPECT_EQ(fView.elasticFunctionPositionY()->output(), reference.output());
  EXPECT_NEAR(fView.elasticRemainingTime(), 0.0001, 1e-9);

  // 0.0001 + 1/60 s: 16 steps at 60 frames per second; the horizontal follower
  // sways with the vertical speed.
  for (int i = 0; i < 16; ++i) reference.step();
  frame(1.0 / 60);
  EXPECT_EQ(fView.elasticFunctionPositionY()->output(), reference.output());
  // The horizontal input was 0 at the start; it becomes nonzero because the vertical spring is now
  // moving.
  EXPECT_NE(fView.elasticFunctionPositionX()->input(), 0);
}

TEST_F(StageBeamViewTest, StartingTwiceKeepsOneDisplayLinkAndTwoRoots) {
  LayerRef first = start(3);
  auto link = fView.displayLink();
  auto follower = fView.elasticFunctionPositionY();
  // 0.0104 s gives ten steps and leaves about 0.0004 s, so both stored times are nonzero and a
  // reset by the second start would show.
  frame(0.0104);
  const double last = fView.elasticLastTime();
  const double remaining = fView.elasticRemainingTime();
  fClock.advance(1);
  LayerRef second = start(3);
  EXPECT_EQ(fView.displayLink(), link);
  EXPECT_EQ(zq::ZQDisplayLink::scheduledCount(), 1u);
  // While a link exists, a start leaves the spring times alone although a second has passed. The
  // follower is replaced all the same, so it begins again at the current focus point.
  EXPECT_EQ(fView.elasticLastTime(), last);
  EXPECT_EQ(fView.elasticRemainingTime(), remaining);
  EXPECT_NE(fView.elasticFunctionPositionY(), follower);
  EXPECT_NE(first, second);
  EXPECT_EQ(fView.layer()->sublayers().size(), 2u);

  // The clock reaches 1005.7104, past the first deadline of 1005.7. The second root started at
  // 1001.0104 and is due at 1006.7104, so each removal must act on its own root and not on the
  // latest one.
  fClock.advance(4.7);  // 5.7 s after the first start
  EXPECT_EQ(zq::runDueMainWork(), 1u);
  EXPECT_FALSE(first->superlayer());
  EXPECT_TRUE(second->superlayer());
  fClock.advance(1);
  EXPECT_EQ(zq::runDueMainWork(), 1u);
  EXPECT_FALSE(second->superlayer());
  // The display link keeps running after the roots are gone.
  EXPECT_EQ(zq::ZQDisplayLink::renderFrame(), 1u);
}

TEST_F(StageBeamViewTest, StopEndsTheDisplayLinkAndAFreshStartResetsTheTimes) {
  fView.stopAnimation();  // before any start: nothing to stop
  EXPECT_FALSE(fView.displayLink());

  start(3);
  frame(0.0104);
  // This extra reference keeps the link alive after the view lets go of it, so its validity can
  // still be queried.
  auto link = fView.displayLink();
  fView.stopAnimation();
  EXPECT_FALSE(link->isValid());
  EXPECT_FALSE(fView.displayLink());
  EXPECT_FALSE(fView.elasticFunctionPositionY());
  EXPECT_FALSE(fView.spotlightLayer());
  EXPECT_TRUE(fView.layer()->sublayers().empty());
  EXPECT_EQ(zq::ZQDisplayLink::renderFrame(), 0u);

  fClock.advance(3);
  start(3);
  ASSERT_TRUE(fView.displayLink());
  EXPECT_NE(fView.displayLink(), link);
  // With no link left, the start takes the current time, 1000 + 0.0104 + 3, and not the time of
  // the last frame. Otherwise the three idle seconds would be stepped through in one frame.
  EXPECT_EQ(fView.elasticLastTime(), 1003.0104);
  EXPECT_EQ(fView.elasticRemainingTime(), 0);
}

TEST_F(StageBeamViewTest, AttachesTheAnimationTable) {
  LayerRef root = start(3);
  LayerRef darken = at(root, {0}), ring0 = at(root, {0, 0, 0, 0, 0}), ring1 = at(root, {0, 0, 0, 1});
  LayerRef beam0 = at(root, {2, 0, 0}), beam1 = at(root, {1, 0, 0, 0});
  LayerRef beamPos0 = at(root, {2, 0}), beamPos1 = at(root, {1, 0, 0});
  // The cast gives null both for a missing key and for an animation of another kind, so the
  // ASSERT_TRUE in the loop covers both.
  auto get = [](const LayerRef& l, const char* key) {
    return std::dynamic_pointer_cast<zq::ZQKeyframeAnimation>(l->animationForKey(key));
  };

  // Keys are unique per layer, not across the tree: opacity has two rows with different durations
  // and frame counts for different layers.
  struct Row {
    const char* key;
    std::vector<LayerRef> layers;
    double duration;
    size_t frames;
  } rows[] = {
      {"backgroundColor", {darken}, 4.6, 4},
      {"opacity", {ring1}, 4.6, 4},
      {"transform.scale", {ring0, beam0, beam1}, 4.15, 8},
      {"opacity", {ring0, beam0, beam1}, 4.267, 5},
      {"contentsMultiplyColor", {beam0}, 4.267, 5},
      {"position", {ring0, beamPos0, beamPos1}, 4.266, 8},
      {"shadowRadius", {ring0}, 4.2, 8},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    auto a = get(row.layers[0], row.key);
    ASSERT_TRUE(a);
    // Pointers are compared, so the layers of a row share one animation object and a change made
    // through one of them would reach the others.
    for (const auto& l : row.layers) EXPECT_EQ(get(l, row.key), a);  // one object per row
    EXPECT_EQ(a->keyPath, row.key);
    EXPECT_EQ(a->duration, row.duration);
    EXPECT_EQ(a->values.size(), row.frames);
    // A timing function shapes the stretch between two neighbouring values, so there is one fewer
    // than there are values.
    EXPECT_EQ(a->timingFunctions.size(), row.frames - 1);
    EXPECT_EQ(a->frameInterval, 0.01666666667);
    EXPECT_EQ(a->beginTimeMode, zq::kZQAnimationAbsolute);
    // The longest row ends at 4.6 s but the root stays until 5.7 s. Filling forwards without
    // removal holds the last values in between; otherwise the layers would jump back to their
    // model values.
    EXPECT_EQ(a->fillMode, zq::kZQFillModeForwards);
    EXPECT_FALSE(a->removedOnCompletion);
  }
  // The four are scale, opacity, position and shadowRadius, the rows above that list ring0.
  EXPECT_EQ(ring0->animations().size(), 4u);

  auto scale = get(ring0, "transform.scale");
  EXPECT_EQ(scale->keyTimes, (std::vector<double>{0, 0.177, 0.217, 0.659, 0.783, 0.863, 0.904, 1}));
  EXPECT_EQ(scale->values[0], zq::Value(zq::NumberTriple{1.4, 1.4, int64_t{1}}));
  EXPECT_EQ(scale->values[3], zq::Value(zq::NumberTriple{1.0f, 1.0f, int64_t{1}}));
  EXPECT_EQ(scale->values[7], zq::Value(zq::NumberTriple{8.66, 8.66, int64_t{1}}));
  // Index 3 covers key times 0.659 to 0.783, about 2.73 s to 3.25 s of the 4.15 s. The last
  // control value, 2.06, lies above 1, which lets the curve overshoot its target.
  EXPECT_EQ(scale->timingFunctions[3]->controlPoints(), (std::array<float, 4>{0.476f, 0, 0.788f, 2.06f}));

  EXPECT_EQ(get(ring1, "opacity")->values[1], zq::Value(0.35f));
  EXPECT_EQ(get(darken, "backgroundColor")->values[1], zq::Value(zq::Color{0, 0, 0, 0.94}));
  EXPECT_EQ(get(beam0, "contentsMultiplyColor")->values[2],
            zq::Value(zq::Color{0.6549019607843137, 0.8274509803921568, 0.996078431372549, 1}));

  auto position = get(beamPos0, "position");
  ASSERT_TRUE(position->path);
  EXPECT_EQ(position->path->start, (Point{-20.500999999999976, -10.522000000000048}));
  // The start point and seven curve ends make eight points, matching the eight values of the
  // position row.
  ASSERT_EQ(position->path->curves.size(), 7u);
  EXPECT_EQ(position->path->curves[6].end, (Point{2.380999999999972, 8.635999999999967}));
  EXPECT_EQ(position->path->curves[6].control1, (Point{-1.093999999999994, 1.4779999999999518}));
  EXPECT_EQ(position->path->curves[6].control2, position->path->curves[6].end);
  EXPECT_EQ(position->values[2], zq::Value(Point{5.499000000000024, -0.5220000000000482}));
  EXPECT_EQ(position->timingFunctions[6]->controlPoints(), (std::array<float, 4>{0.351f, 0.128f, 0.593f, -2.344f}));

  auto shadow = get(ring0, "shadowRadius");
  EXPECT_TRUE(shadow->keyTimes.empty());
  EXPECT_EQ(shadow->values[7], zq::Value(20.75f));
  for (const auto& f : shadow->timingFunctions) EXPECT_EQ(f->name(), zq::kZQMediaTimingFunctionEaseInEaseOut);
}

}  // namespace
