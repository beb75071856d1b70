/*
 * Plays the effect by loading a layer package, fitting its layers to the view and adding the root
 * under the view's own layer. startAnimation() keeps references to the layers that follow the
 * focus point, and setFocusPoint() moves them later. Each start also schedules the removal of its
 * own root, while stopAnimation() acts on the latest root only. Bounds must be set before a start
 * or a focus move, since both compute positions from them.
 */
#include "extensions/StageRays/StageRaysView.h"

#include <limits>

#include "extensions/StageRays/StageRaysBundle.h"
#include "platform/layerkit/Animation.h"
#include "platform/layerkit/MediaTime.h"
#include "platform/layerkit/Package.h"
#include "platform/layerkit/Transaction.h"

namespace {

// The 5.7 s of StageRays::duration() in nanoseconds; the two values have to change together.
constexpr uint64_t kRootLifetimeNs = 5700000000;

}  // namespace

const jb::EffectViewClass& StageRaysView::viewClass() {
  static const jb::EffectViewClass cls{
      "StageRaysView", [] { return std::unique_ptr<jb::JBFullscreenEffectView>(new StageRaysView()); },
      [] { return effectedZIndexes(); }};
  return cls;
}

// Measures y from the opposite edge: with a height of 844, a focus y of 200 becomes 644.
zq::Point StageRaysView::_flippedFocusPoint() const {
  return {_focusPoint.x, bounds().size.height - _focusPoint.y};
}

void StageRaysView::startAnimation() {
  const double w = bounds().size.width;
  const double h = bounds().size.height;

  // Loaded on every start; errors are not reported.
  std::shared_ptr<zq::ZQPackage> package;
  if (auto bundle = StageRaysBundle()) {
    if (auto url = bundle->URLForResource("Lasers", "ca"))
      package = zq::ZQPackage::packageWithContentsOfURL(*url, zq::kZQPackageTypeZQMLBundle, nullptr, nullptr);
  }
  // Always the layer "0", whatever the z index.
  zq::LayerRef root = package ? package->publishedObjectWithName("0") : nullptr;
  // Without a bundle, package or layer "0" the start ends here, leaving an earlier root and its
  // layers as they were.
  if (!root) return;
  root->allowsGroupOpacity = false;
  root->allowsGroupBlending = false;

  // Layers a package lacks are skipped.
  _haloLayer = root->sublayerAtPath({0});
  zq::LayerRef lasers = root->sublayerAtPath({1});
  _replicatorLayer = root->sublayerAtPath({1, 0});
  zq::LayerRef content = root->sublayerAtPath({1, 0, 0});
  _spotlightLayer = root->sublayerAtPath({2});

  // Starts the root's timeline at the current media time, expressed in the time space of the
  // view's layer.
  root->beginTime = layer()->convertTime(zq::ZQCurrentMediaTime(), nullptr);
  root->setPosition({w / 2, h / 2});
  root->setBounds(zq::makeRect(0, 0, w, h));
  root->geometryFlipped = true;

  const zq::Point flipped = _flippedFocusPoint();
  if (lasers) {
    lasers->setBounds(zq::makeRect(0, 0, w, h));
    lasers->setPosition({w / 2, h / 2});
  }
  if (_haloLayer) {
    _haloLayer->setBounds(zq::makeRect(0, 0, 1.16 * h, 1.16 * h));  // a square sized by the height alone
    _haloLayer->setPosition(flipped);
  }
  if (_replicatorLayer) {
    _replicatorLayer->setBounds(zq::makeRect(0, 0, w, h));
    _replicatorLayer->setPosition(flipped);
  }
  if (content) content->setPosition({w / 2, h / 2});
  if (_spotlightLayer) {
    _spotlightLayer->setPosition(flipped);
    _spotlightLayer->setBounds(zq::makeRect(0, 0, 0, 0));
  }

  if (lasers) {
    auto flicker = zq::ZQBasicAnimation::animationWithKeyPath("opacity");
    flicker->frameInterval = 0.01666666667;
    flicker->fromValue = 0.0;
    flicker->toValue = 1.0;
    // The float widened to double is 0.012000000104308128, not 0.012, and the tests compare that
    // exact value.
    flicker->duration = static_cast<double>(0.012f);
    flicker->beginTimeMode = zq::kZQAnimationAbsolute;
    flicker->repeatCount = std::numeric_limits<float>::infinity();
    flicker->timingFunction = zq::ZQMediaTimingFunction::functionWithName(zq::kZQMediaTimingFunctionDefault);
    lasers->addAnimation(flicker, "");
  }

  layer()->addSublayer(root);
  // A second start replaces this reference but leaves the earlier root on screen until its own
  // removal is due.
  _lasersLayer = root;
  // The closure holds the root and not the view, so it stays valid if the view goes first and
  // removes exactly the root it was made for.
  zq::mainQueueAfter(kRootLifetimeNs, [root] { root->removeFromSuperlayer(); });
}

void StageRaysView::setFocusPoint(zq::Point point) {
  if (point.x == _focusPoint.x && point.y == _focusPoint.y) return;
  _focusPoint = point;
  const zq::Point flipped = _flippedFocusPoint();
  // The disabled actions apply to this transaction alone, so the setting has to come after
  // begin().
  zq::ZQTransaction::begin();
  zq::ZQTransaction::setDisableActions(true);
  // Before the first start these are null and the point is only stored; startAnimation() reads it
  // then.
  for (const auto& l : {_haloLayer, _spotlightLayer, _replicatorLayer}) {
    if (l) l->setPosition(flipped);
  }
  zq::ZQTransaction::commit();
}

void StageRaysView::stopAnimation() {
  if (!_lasersLayer) return;
  _lasersLayer->removeFromSuperlayer();
  // Makes a second stop do nothing. The scheduled removal still runs later, on a root that is
  // already detached.
  _lasersLayer.reset();
}
