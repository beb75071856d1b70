/*
 * Loads the built module the way a messaging host would and checks it from the outside: exported
 * symbols, the effect's description, playback through jb::present, and the text printed by the
 * effecthost tool. The in-process tests for the module get their bundle from loadStageBeam and
 * reach the effect through makeEffect. Playback runs on a manual clock, so frames and the delayed
 * removal happen when the test advances time and asks for them. The last two tests cover load
 * failures and a run in a separate process, which take their paths from environment variables.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/effectkit/EffectHost.h"
#include "platform/layerkit/DisplayLink.h"
#include "platform/layerkit/MediaTime.h"

namespace {

// EXPECT_TRUE records a failure but does not return, so a failed load still hands back a null
// bundle. Callers need their own ASSERT_TRUE before using it.
std::shared_ptr<jb::EffectBundle> loadStageBeam() {
  std::string error;
  auto bundle = jb::EffectBundle::load(STAGEBEAM_MODULE, &error);
  EXPECT_TRUE(bundle) << error;
  return bundle;
}

TEST(StageBeamBundleTest, LoadsWithItsIdentifierAndExports) {
  auto bundle = loadStageBeam();
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->identifier(), "com.orvane.messages.effect.StageBeam");
  // The lookup yields an untyped address, so the cast has to match the exported declaration
  // exactly: a data symbol is read through a pointer, a function is called with five doubles.
  auto timestep = static_cast<const double*>(bundle->symbol("JBElasticFunctionTimestep"));
  ASSERT_NE(timestep, nullptr);
  EXPECT_EQ(*timestep, 0.001);
  auto map = reinterpret_cast<double (*)(double, double, double, double, double)>(bundle->symbol("_JBMapValue"));
  ASSERT_NE(map, nullptr);
  // (2000 + 1000) / 2000 = 1.5 of the input range, and 1.5 * 2 - 1 = 2, beyond outMax because the
  // mapping extrapolates.
  EXPECT_EQ(map(2000, -1000, 1000, -1, 1), 2);
}

TEST(StageBeamBundleTest, DescribesTheEffect) {
  auto bundle = loadStageBeam();
  ASSERT_TRUE(bundle);
  auto effect = bundle->makeEffect();
  ASSERT_TRUE(effect);
  jb::URL sound = effect->soundEffectFileURL();
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->filename(), "Spotlight.m4r");
  EXPECT_EQ(sound->parent_path().filename(), "StageBeam.resources");
  EXPECT_EQ(effect->soundEffectFileURL(), sound);                // the same object
  EXPECT_EQ(bundle->makeEffect()->soundEffectFileURL(), sound);  // once per process
  EXPECT_TRUE(effect->soundEffectHasHapticTrack());
  EXPECT_EQ(effect->layerCount(), 4);
  ASSERT_TRUE(effect->effectViewClass());
  EXPECT_EQ(effect->effectViewClass()->name, "StageBeamView");
  EXPECT_TRUE(effect->shouldDrawOverNavigationBar());
  EXPECT_TRUE(effect->effectIsDark());
  EXPECT_EQ(effect->duration(), 5.7);
  EXPECT_EQ(effect->backgroundColor(), zq::kClearColor);
  auto filters = effect->messageFilters();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0]->type(), 2);
  EXPECT_EQ(filters[0]->contentAlpha(), 0.3);
}

TEST(StageBeamBundleTest, HostPlaysTheEffectForFiveSecondsSeven) {
  auto bundle = loadStageBeam();
  ASSERT_TRUE(bundle);
  // The clock has to be in place before present, since the start time is taken from it: 500 + 5.7
  // gives the 505.7 used below.
  zq::ManualMediaClock clock(500);
  auto shown = jb::present(bundle->makeEffect(), {390, 844}, {100, 200}, 0);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->views.size(), 2u);  // z indexes 0 and 3 of 4 layers
  EXPECT_EQ(shown->views[0]->zIndex(), 0);
  EXPECT_EQ(shown->views[1]->zIndex(), 3);
  for (const auto& v : shown->views) ASSERT_EQ(v->view().layer()->sublayers().size(), 1u);
  EXPECT_EQ(zq::ZQDisplayLink::scheduledCount(), 1u);  // only z index 3 drives springs

  // The first sublayer(0) is the root the effect added; the three after it lead down to the ring's
  // parent, which follows the focus point.
  auto ring = shown->views[1]->view().layer()->sublayer(0)->sublayer(0)->sublayer(0)->sublayer(0);
  // 30 frames cover 0.5 s, well before the removal is due, so the main work run here leaves both
  // roots in place.
  for (int i = 0; i < 30; ++i) {
    clock.advance(1.0 / 60);
    EXPECT_EQ(zq::ZQDisplayLink::renderFrame(), 1u);
    zq::runDueMainWork();
  }
  EXPECT_EQ(ring->position(), (zq::Point{100, 644}));  // a still message: the spotlight stays on it
  clock.set(505.7);
  EXPECT_EQ(zq::runDueMainWork(), 2u);
  for (const auto& v : shown->views) EXPECT_TRUE(v->view().layer()->sublayers().empty());
  // Removing the roots does not end the display link; stopAnimation does, which is why the count
  // is checked after this loop.
  for (const auto& v : shown->views) v->stopAnimation();
  EXPECT_EQ(zq::ZQDisplayLink::scheduledCount(), 0u);
}

TEST(StageBeamBundleTest, RefusesModulesThatAreNoEffects) {
  std::string error;
  EXPECT_FALSE(jb::EffectBundle::load("/nonexistent/None.so", &error));
  EXPECT_NE(error.find("cannot load"), std::string::npos);
  const char* libDir = std::getenv("LUMARO_LIB_DIR");
  ASSERT_NE(libDir, nullptr);
  // This path is a real library, so it gets past loading and fails at the entry point lookup,
  // giving a different message from the missing file above.
  EXPECT_FALSE(jb::EffectBundle::load(std::string(libDir) + "/libplatform_layerkit.so", &error));
  EXPECT_NE(error.find("has no JBEffectBundleEntry"), std::string::npos);
}

TEST(StageBeamBundleTest, EffectHostToolPlaysTheModule) {
  const char* binDir = std::getenv("LUMARO_BIN_DIR");
  ASSERT_NE(binDir, nullptr);
  // STAGEBEAM_MODULE must expand to a string literal, because it is joined with its neighbours at
  // compile time.
  const std::string command = std::string(binDir) + "/effecthost " STAGEBEAM_MODULE " --size 390 844 --focus 100 200";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // The pipe has been read to its end by now, so the tool was not cut off while writing. A status
  // of 0 means that it exited normally with code 0.
  EXPECT_EQ(pclose(pipe), 0);
  for (const char* line : {"identifier com.orvane.messages.effect.StageBeam\n", "layers 4\n", "view StageBeamView\n",
                           "        ringParent position (100, 644)", "z index 0: removed at 5.700 s\n",
                           "z index 3: removed at 5.700 s\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
}

}  // namespace
