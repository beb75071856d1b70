/*
 * Loads the built module through the host, as an application would, and plays the effect from
 * presentation to timed removal on a manual clock. It covers what direct construction of the
 * classes cannot: the bundle identifier, the resource folder and the path from effect to view.
 */
#include <gtest/gtest.h>

#include "platform/effectkit/EffectHost.h"
#include "platform/layerkit/MediaTime.h"

namespace {

TEST(StageRaysBundleTest, HostLoadsAndPlaysTheLasers) {
  std::string error;
  auto bundle = jb::EffectBundle::load(STAGERAYS_MODULE, &error);
  ASSERT_TRUE(bundle) << error;
  EXPECT_EQ(bundle->identifier(), "com.orvane.messages.effect.StageRays");
  auto effect = bundle->makeEffect();
  auto sound = effect->soundEffectFileURL();
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->parent_path().filename(), "StageRays.resources");
  EXPECT_EQ(effect->messageFilters().size(), 8u);

  zq::ManualMediaClock clock(10);
  auto shown = jb::present(std::move(effect), {390, 844}, {100, 200}, 1);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->views.size(), 1u);
  auto root = shown->views[0]->view().layer()->sublayer(0);
  ASSERT_TRUE(root);
  // The focus point {100, 200} in a view 844 high: 844 - 200 = 644.
  EXPECT_EQ(root->sublayer(0)->position(), (zq::Point{100, 644}));
  shown->views[0]->setFocusPoint({100, 100});
  EXPECT_EQ(root->sublayer(2)->position(), (zq::Point{100, 744}));
  // Presented at 10, so the removal falls due at 10 + 5.7.
  clock.set(15.7);
  EXPECT_EQ(zq::runDueMainWork(), 1u);
  EXPECT_FALSE(root->superlayer());
}

}  // namespace
