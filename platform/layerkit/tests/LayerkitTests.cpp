/*
 * Exercises package loading, layers, transactions, rotation, display links and delayed main-queue
 * work. Package tests write JSON into a temporary folder and load it through the same call a
 * client uses. Timing tests construct a ManualMediaClock and advance it by hand, so frames and due
 * work depend on the test's own steps and not on real time. Transactions, scheduled links and
 * queued work outlive a single call, which is why those tests end by checking that nothing is left
 * open, scheduled or pending.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/layerkit/DisplayLink.h"
#include "platform/layerkit/Layer.h"
#include "platform/layerkit/MediaTime.h"
#include "platform/layerkit/Package.h"
#include "platform/layerkit/Transaction.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

// The folder name joins the process id and the test name, so test processes running side by side
// don't overwrite each other's packages.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fDir = fs::temp_directory_path() / ("layerkit-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an interrupted run with the same process id and test name left behind.
    fs::remove_all(fDir);
    fs::create_directories(fDir / "P.ca");
  }
  void TearDown() override { fs::remove_all(fDir); }
  // Replaces main.json on each call, so one folder serves many cases. The temporary stream closes
  // at the end of its statement, so the text is on disk before the path is returned.
  fs::path write(const std::string& json) {
    std::ofstream(fDir / "P.ca" / "main.json") << json;
    return fDir / "P.ca";
  }
  fs::path fDir;
};

TEST_F(PackageTest, PublishesLayerTreesWithEmitters) {
  auto path = write(R"({"published": {"3": {"sublayers": [
      {"name": "a", "position": [1, 2], "bounds": [0, 0, 3, 4]},
      {"class": "emitter", "cells": [{"name": "dust", "birthRate": 5}], "sublayers": [{}]}]}}})");
  std::string error;
  auto package = ZQPackage::packageWithContentsOfURL(path, kZQPackageTypeZQMLBundle, nullptr, &error);
  ASSERT_TRUE(package) << error;
  auto root = package->publishedObjectWithName("3");
  ASSERT_TRUE(root);
  EXPECT_EQ(root, package->publishedObjectWithName("3"));
  EXPECT_FALSE(package->publishedObjectWithName("0"));
  ASSERT_EQ(root->sublayers().size(), 2u);
  EXPECT_EQ(root->sublayer(0)->name, "a");
  EXPECT_EQ(root->sublayer(0)->position(), (Point{1, 2}));
  EXPECT_EQ(root->sublayer(0)->bounds(), makeRect(0, 0, 3, 4));
  EXPECT_EQ(root->sublayer(0)->superlayer(), root);
  EXPECT_EQ(root->sublayerAtPath({}), root);
  // Indices are followed from the root down: 1 picks the emitter, 0 its only child. The next two
  // paths run out of children, {1, 1} at the emitter's second slot and {0, 0, 0} below "a", which
  // has none, and must give null.
  EXPECT_EQ(root->sublayerAtPath({1, 0}), root->sublayer(1)->sublayer(0));
  EXPECT_FALSE(root->sublayerAtPath({1, 1}));
  EXPECT_FALSE(root->sublayerAtPath({0, 0, 0}));
  auto emitter = std::dynamic_pointer_cast<ZQEmitterLayer>(root->sublayer(1));
  ASSERT_TRUE(emitter);
  ASSERT_EQ(emitter->emitterCells.size(), 1u);
  EXPECT_EQ(emitter->emitterCells[0]->birthRate, 5.0f);
  EXPECT_EQ(emitter->sublayers().size(), 1u);
}

TEST_F(PackageTest, BadPackagesAreRefusedWithAReason) {
  std::string deep = "{}";
  // Seventy wraps around the innermost object give 71 nested layers, past the limit of 64.
  for (int i = 0; i < 70; ++i) deep = R"({"sublayers": [)" + deep + "]}";
  struct Case {
    const char* name;
    std::string json;
  } cases[] = {
      {"not json", "{"},
      {"no published", "{}"},
      {"layer not an object", R"({"published": {"0": 3}})"},
      {"short position", R"({"published": {"0": {"position": [1]}}})"},
      {"text bounds", R"({"published": {"0": {"bounds": ["a", 0, 0, 0]}}})"},
      {"unknown class", R"({"published": {"0": {"class": "replica"}}})"},
      {"cells on a plain layer", R"({"published": {"0": {"cells": [{}]}}})"},
      {"too deep", R"({"published": {"0": )" + deep + "}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(ZQPackage::packageWithContentsOfURL(write(c.json), kZQPackageTypeZQMLBundle, nullptr, &error));
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(ZQPackage::packageWithContentsOfURL(fDir / "missing.ca", kZQPackageTypeZQMLBundle, nullptr, &error));
  EXPECT_NE(error.find("no package"), std::string::npos);
  // The JSON here is acceptable, so the type alone causes the refusal; the null error pointer
  // checks that a reason is optional.
  EXPECT_FALSE(ZQPackage::packageWithContentsOfURL(write("{\"published\": {}}"), "other", nullptr, nullptr));
}

TEST(LayerTest, TransactionsWithDisabledActionsStartNoImplicitAction) {
  auto layer = ZQLayer::layer();
  layer->setPosition({1, 1});
  EXPECT_EQ(layer->implicitActionCount(), 1);
  ZQTransaction::begin();
  ZQTransaction::setDisableActions(true);
  layer->setPosition({2, 2});
  layer->setTransform(ZQTransform3DMakeScale(2, 2, 2));
  ZQTransaction::begin();  // nested: inherits the setting
  layer->setBounds(makeRect(0, 0, 1, 1));
  ZQTransaction::commit();
  ZQTransaction::commit();
  // Position, transform and bounds all changed while actions were disabled, so the count stays at
  // the 1 from before the transaction.
  EXPECT_EQ(layer->implicitActionCount(), 1);
  EXPECT_EQ(ZQTransaction::depth(), 0);
  layer->setOpacity(0.5f);
  EXPECT_EQ(layer->implicitActionCount(), 2);
}

TEST(LayerTest, TreeTimeAndAnimations) {
  auto root = ZQLayer::layer();
  auto child = ZQLayer::layer();
  root->addSublayer(child);
  root->beginTime = 10;
  child->beginTime = 2;
  // Null stands for the time outside the tree: 15 less the root's 10 is 5, less the child's 2 is
  // 3. The next line goes the other way, from child to root: 3 + 2 = 5.
  EXPECT_DOUBLE_EQ(child->convertTime(15, nullptr), 3);
  EXPECT_DOUBLE_EQ(root->convertTime(3, child.get()), 5);

  auto a = ZQBasicAnimation::animationWithKeyPath("opacity");
  auto b = ZQBasicAnimation::animationWithKeyPath("opacity");
  // An animation added under an empty key is kept but can't be looked up. Adding b under "k"
  // replaces a there, so three additions leave two animations.
  child->addAnimation(a, "");
  child->addAnimation(a, "k");
  child->addAnimation(b, "k");
  EXPECT_EQ(child->animations().size(), 2u);
  EXPECT_EQ(child->animationForKey("k"), b);
  EXPECT_FALSE(child->animationForKey(""));

  child->removeFromSuperlayer();
  EXPECT_TRUE(root->sublayers().empty());
  EXPECT_FALSE(child->superlayer());
  child->removeFromSuperlayer();  // no superlayer: nothing happens
}

TEST(GeometryTest, RotationAboutZTurnsXTowardsY) {
  const double angle = 0.3;
  auto t = ZQTransform3DMakeRotation(angle, 0, 0, 1);
  EXPECT_DOUBLE_EQ(t.m[0][0], std::cos(angle));
  // Row 0 holds the image of the x axis, (cos, sin), so a positive angle turns x towards y.
  // Swapping the signs of the two sines would reverse the direction.
  EXPECT_DOUBLE_EQ(t.m[0][1], std::sin(angle));
  EXPECT_DOUBLE_EQ(t.m[1][0], -std::sin(angle));
  EXPECT_DOUBLE_EQ(t.m[1][1], std::cos(angle));
  EXPECT_EQ(t.m[2][2], 1);
  // An axis of zero length gives no direction to turn about; the result must equal a
  // default-constructed transform.
  EXPECT_EQ(ZQTransform3DMakeRotation(1, 0, 0, 0), Transform3D{});
}

TEST(DisplayLinkTest, ScheduledLinksFireEachFrameUntilInvalidated) {
  ManualMediaClock clock(50);
  int first = 0;
  int second = 0;
  // Declared before the first link because that link's callback captures it by reference and uses
  // it only once frames run.
  DisplayLinkRef other;
  auto link = ZQDisplayLink::displayLinkWithTarget([&](ZQDisplayLink& l) {
    ++first;
    EXPECT_EQ(l.timestamp(), clock.now());
    if (first == 2) other->invalidate();  // invalidating a later link in the same frame
  });
  other = ZQDisplayLink::displayLinkWithTarget([&](ZQDisplayLink&) { ++second; });
  EXPECT_EQ(ZQDisplayLink::renderFrame(), 0u);  // not scheduled yet
  link->addToRunLoop();
  // The second call must not schedule the link twice: the count below is 2, one for each link.
  link->addToRunLoop();
  other->addToRunLoop();
  EXPECT_EQ(ZQDisplayLink::scheduledCount(), 2u);
  EXPECT_EQ(ZQDisplayLink::renderFrame(), 2u);
  clock.advance(1.0 / 60);
  // The first link fires and invalidates the other before its turn, so one callback runs and
  // second stays at 1.
  EXPECT_EQ(ZQDisplayLink::renderFrame(), 1u);
  EXPECT_EQ(second, 1);
  link->invalidate();
  EXPECT_FALSE(link->isValid());
  // Invalidation is final: adding the link again must not bring it back.
  link->addToRunLoop();
  EXPECT_EQ(ZQDisplayLink::renderFrame(), 0u);
  EXPECT_EQ(ZQDisplayLink::scheduledCount(), 0u);
}

TEST(MediaTimeTest, MainWorkRunsInTimeOrderOnceDue) {
  ManualMediaClock clock(100);
  std::vector<int> ran;
  mainQueueAfter(2'000'000'000, [&] { ran.push_back(2); });
  mainQueueAfter(1'000'000'000, [&] {
    ran.push_back(1);
    // Queued with no delay while work is already running, so it is due at once and must run within
    // the same runDueMainWork call.
    mainQueueAfter(0, [&] { ran.push_back(10); });
  });
  EXPECT_EQ(runDueMainWork(), 0u);
  clock.advance(0.999);
  EXPECT_EQ(runDueMainWork(), 0u);
  clock.advance(0.001);
  // At 101 seconds the one-second item and the item it queues both run, giving 2; the item due at
  // 102 waits for the later advance.
  EXPECT_EQ(runDueMainWork(), 2u);
  EXPECT_EQ(ran, (std::vector<int>{1, 10}));
  clock.advance(5);
  EXPECT_EQ(runDueMainWork(), 1u);
  EXPECT_EQ(pendingMainWork(), 0u);
}

}  // namespace
}  // namespace zq
