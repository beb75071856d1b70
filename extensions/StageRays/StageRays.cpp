/*
 * Answers the host's questions about the effect from data that is mostly built up front. The
 * constructor makes one backdrop chain, lets several message filters refer to it, and stores the
 * finished list in _filters, which messageFilters() later hands out unchanged. The sound URL is
 * not part of that state: it is looked up on first request and then shared by all instances in the
 * process.
 */
#include "extensions/StageRays/StageRays.h"

#include <mutex>

#include "extensions/StageRays/StageRaysBundle.h"
#include "extensions/StageRays/StageRaysView.h"
#include "platform/effectkit/Theme.h"

namespace {

// Keeps alpha and moves each colour channel 30 % of the way towards white.
constexpr zq::ColorMatrix kLighten{{
    0.7f, 0, 0, 0, 0.3f,  //
    0, 0.7f, 0, 0, 0.3f,  //
    0, 0, 0.7f, 0, 0.3f,  //
    0, 0, 0, 1, 0,        //
}};

}  // namespace

StageRays::StageRays() {
  auto blur = zq::ZQFilter::filterWithType(zq::kZQFilterGaussianBlur);
  blur->setValue("inputRadius", int64_t{30});
  blur->setValue("inputNormalizeEdges", true);
  auto saturate = zq::ZQFilter::filterWithType(zq::kZQFilterColorSaturate);
  saturate->setValue("inputAmount", 2.0);
  auto matrix = zq::ZQFilter::filterWithType(zq::kZQFilterColorMatrix);
  matrix->setValue("inputColorMatrix", zq::valueWithZQColorMatrix(kLighten));
  // The chain is copied into each message filter by reference, so a later setValue on blur,
  // saturate or matrix would show in every entry that holds it.
  const std::vector<zq::FilterRef> backdrop{blur, saturate, matrix};

  auto first = jb::JBFullscreenEffectMessageFilter::filter();
  first->setType(0);
  first->setDirection(1);
  first->setContentAlpha(0.07);
  first->setTextCompositingFilter(zq::ZQFilter::filterWithType(zq::kZQFilterPlusL));
  first->setBalloonBackdropFilters(backdrop);

  auto second = jb::JBFullscreenEffectMessageFilter::filter();
  second->setType(0);
  second->setDirection(2);
  second->setContentAlpha(0.07);
  second->setTextCompositingFilter(zq::ZQFilter::filterWithType(zq::kZQFilterPlusD));
  second->setBalloonBackdropFilters(backdrop);
  // The theme is read and the colour resolved while the constructor runs, for interface style 1,
  // so the stored colour is fixed from then on.
  second->setTextColor(jb::JBUIBehavior::sharedBehaviors()
                           .theme()
                           .balloonTextColorForColorType(-1)
                           .resolvedColorWithTraitCollection(jb::VLTraitCollection::traitCollectionWithUserInterfaceStyle(1)));

  auto third = jb::JBFullscreenEffectMessageFilter::filter();
  third->setType(1);
  third->setContentAlpha(0.3);
  third->setTextCompositingFilter(zq::ZQFilter::filterWithType(zq::kZQFilterPlusL));

  auto fourth = jb::JBFullscreenEffectMessageFilter::filter();
  fourth->setType(2);
  fourth->setContentAlpha(0.3);
  fourth->setTextCompositingFilter(zq::ZQFilter::filterWithType(zq::kZQFilterPlusL));

  auto last = jb::JBFullscreenEffectMessageFilter::filter();
  last->setType(999);
  last->setBalloonBackdropFilters(backdrop);

  // The order is part of the result: the tests address entries by position, with type 999 at the
  // end.
  _filters = {first, second, third, fourth, bigEmojiFilter(), tapBackFilter(), stickerFilter(), last};
}

jb::URL StageRays::soundEffectFileURL() {
  static std::once_flag once;
  static jb::URL url;
  // Threads racing on the first call wait for one lookup. A null result is kept as well, so a
  // resource that was not found is not looked for again.
  std::call_once(once, [] {
    if (auto bundle = StageRaysBundle()) url = bundle->URLForResource("LasersSoundEffect", "m4r");
  });
  return url;
}

const jb::EffectViewClass* StageRays::effectViewClass() { return &StageRaysView::viewClass(); }
