/*
 * Checks the effect's description without playing it: the contents and order of the message
 * filters, which filter objects are shared, and the plain answers given to the host. Filters are
 * compared both by value and by identity, because entries that look alike may or may not be the
 * same object.
 */
#include <gtest/gtest.h>

#include "extensions/StageRays/StageRays.h"
#include "platform/effectkit/Theme.h"

namespace {

TEST(StageRaysTest, EightMessageFilters) {
  StageRays effect;
  const auto& f = effect.filters();
  ASSERT_EQ(f.size(), 8u);
  EXPECT_EQ(effect.messageFilters(), f);

  // One expected filter. An empty optional means the constructor leaves that property unset, which
  // is different from setting it to zero.
  struct Row {
    int64_t type;
    std::optional<int64_t> direction;
    std::optional<double> alpha;
    const char* compositing;  // null: not set
    bool backdrop;
  } rows[] = {
      {0, 1, 0.07, zq::kZQFilterPlusL, true},
      {0, 2, 0.07, zq::kZQFilterPlusD, true},
      {1, std::nullopt, 0.3, zq::kZQFilterPlusL, false},
      {2, std::nullopt, 0.3, zq::kZQFilterPlusL, false},
      {jb::JBFullScreenEffect::bigEmojiFilter()->type(), std::nullopt, std::nullopt, nullptr, false},
      {jb::JBFullScreenEffect::tapBackFilter()->type(), std::nullopt, std::nullopt, nullptr, false},
      {jb::JBFullScreenEffect::stickerFilter()->type(), std::nullopt, std::nullopt, nullptr, false},
      {999, std::nullopt, std::nullopt, nullptr, true},
  };
  for (size_t i = 0; i < 8; ++i) {
    // Numbers entries from 1 in failure messages, so a failure at index 1 is reported as entry 2.
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(f[i]->type(), rows[i].type);
    EXPECT_EQ(f[i]->direction(), rows[i].direction);
    EXPECT_EQ(f[i]->contentAlpha(), rows[i].alpha);
    if (rows[i].compositing) {
      ASSERT_TRUE(f[i]->textCompositingFilter());
      EXPECT_EQ(f[i]->textCompositingFilter()->type(), rows[i].compositing);
    } else {
      EXPECT_FALSE(f[i]->textCompositingFilter());
    }
    // Only the presence of a backdrop is compared here; its contents are checked in
    // BackdropFiltersAreSharedObjects.
    EXPECT_EQ(f[i]->balloonBackdropFilters().has_value(), rows[i].backdrop);
    // The second entry alone carries a text colour.
    EXPECT_EQ(f[i]->textColor().has_value(), i == 1);
  }
  // Each text compositing filter is a new object.
  EXPECT_NE(f[0]->textCompositingFilter(), f[2]->textCompositingFilter());
  // Entries 1, 3 and 4 use the same filter type, so only a comparison of the objects themselves
  // can tell them apart.
  EXPECT_NE(f[2]->textCompositingFilter(), f[3]->textCompositingFilter());

  // Works out the expected colour from the live theme instead of a literal, so the test follows a
  // change of the theme's colours.
  const auto theme = jb::JBUIBehavior::sharedBehaviors().theme().balloonTextColorForColorType(-1);
  EXPECT_EQ(f[1]->textColor(), theme.resolvedColorWithTraitCollection({1}));
}

// Guards the sharing within one StageRays and the separation between two. Building a chain for
// each entry, or one static chain for the process, would fail here.
TEST(StageRaysTest, BackdropFiltersAreSharedObjects) {
  StageRays effect;
  const auto& f = effect.filters();
  // Entry 1 serves as the reference that entries 2 and 8 are compared with.
  const auto& backdrop = *f[0]->balloonBackdropFilters();
  ASSERT_EQ(backdrop.size(), 3u);
  EXPECT_EQ(*f[1]->balloonBackdropFilters(), backdrop);  // the same three objects
  EXPECT_EQ(*f[7]->balloonBackdropFilters(), backdrop);
  // Another description makes its own.
  StageRays other;
  // Both filters are blurs with equal settings, so the inequality shows that the objects differ.
  EXPECT_NE((*other.filters()[0]->balloonBackdropFilters())[0], backdrop[0]);

  EXPECT_EQ(backdrop[0]->type(), zq::kZQFilterGaussianBlur);
  EXPECT_EQ(backdrop[0]->value("inputRadius"), zq::Value(int64_t{30}));
  EXPECT_EQ(backdrop[0]->value("inputNormalizeEdges"), zq::Value(true));
  EXPECT_EQ(backdrop[1]->type(), zq::kZQFilterColorSaturate);
  EXPECT_EQ(backdrop[1]->value("inputAmount"), zq::Value(2.0));
  EXPECT_EQ(backdrop[2]->type(), zq::kZQFilterColorMatrix);
  // Each output channel takes five numbers, the last being a constant that is added. A colour
  // value of 0.5 becomes 0.7 * 0.5 + 0.3 = 0.65, 1 stays 1, and alpha passes through.
  const zq::ColorMatrix expected{{0.7f, 0, 0, 0, 0.3f, 0, 0.7f, 0, 0, 0.3f, 0, 0, 0.7f, 0, 0.3f, 0, 0, 0, 1, 0}};
  EXPECT_EQ(backdrop[2]->value("inputColorMatrix"), zq::Value(expected));
}

TEST(StageRaysTest, AnswersTheHostsQuestions) {
  StageRays effect;
  EXPECT_TRUE(effect.soundEffectHasHapticTrack());
  EXPECT_EQ(effect.layerCount(), 1);
  ASSERT_TRUE(effect.effectViewClass());
  EXPECT_EQ(effect.effectViewClass()->name, "StageRaysView");
  EXPECT_EQ(effect.effectViewClass()->effectedZIndexes(), (std::set<int64_t>{0}));
  EXPECT_FALSE(effect.shouldDrawOverNavigationBar());
  EXPECT_FALSE(effect.effectIsDark());  // the base class's answer
  // Exact comparison works because both sides come from the same literal.
  EXPECT_EQ(effect.duration(), 5.7);
  EXPECT_EQ(effect.backgroundColor(), (zq::Color{0, 0, 0, 1}));
  auto sound = effect.soundEffectFileURL();
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->filename(), "LasersSoundEffect.m4r");
  // The second call has to give the cached URL again.
  EXPECT_EQ(effect.soundEffectFileURL(), sound);
}

}  // namespace
