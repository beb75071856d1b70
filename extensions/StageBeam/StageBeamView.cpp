#include "extensions/StageBeam/StageBeamView.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "extensions/StageBeam/StageBeamBundle.h"
#include "platform/layerkit/Animation.h"
#include "platform/layerkit/MediaTime.h"
#include "platform/layerkit/Package.h"
#include "platform/layerkit/Random.h"
#include "platform/layerkit/Transaction.h"

namespace {

using zq::LayerRef;
using zq::Number;
using zq::NumberTriple;
using zq::Point;
using zq::TimingFunctionRef;
using zq::Value;

constexpr uint64_t kRootLifetimeNs = 5700000000;
constexpr double kFrameInterval = 0.01666666667;


TimingFunctionRef bezier(float c1x, float c1y, float c2x, float c2y) {
  return zq::ZQMediaTimingFunction::functionWithControlPoints(c1x, c1y, c2x, c2y);
}

std::shared_ptr<zq::ZQKeyframeAnimation> keyframes(const char* keyPath, double duration, std::vector<double> keyTimes,
                                                   std::vector<Value> values,
                                                   std::vector<TimingFunctionRef> timingFunctions) {
  auto a = zq::ZQKeyframeAnimation::animationWithKeyPath(keyPath);
  a->frameInterval = kFrameInterval;
  a->beginTimeMode = zq::kZQAnimationAbsolute;
  a->fillMode = zq::kZQFillModeForwards;
  a->removedOnCompletion = false;
  a->duration = duration;
  a->keyTimes = std::move(keyTimes);
  a->values = std::move(values);
  a->timingFunctions = std::move(timingFunctions);
  return a;
}

void attach(const std::shared_ptr<zq::ZQKeyframeAnimation>& animation, std::initializer_list<LayerRef> layers) {
  for (const auto& layer : layers) layer->addAnimation(animation, animation->keyPath);
}

NumberTriple scale(double s) { return {Number(s), Number(s), Number(int64_t{1})}; }
NumberTriple unitScale() { return {Number(1.0f), Number(1.0f), Number(int64_t{1})}; }

}  // namespace

const jb::EffectViewClass& StageBeamView::viewClass() {
  static const jb::EffectViewClass cls{
      "StageBeamView", [] { return std::unique_ptr<jb::JBFullscreenEffectView>(new StageBeamView()); },
      [] { return effectedZIndexes(); }};
  return cls;
}

StageBeamView::~StageBeamView() {
  if (_displayLink) _displayLink->invalidate();
}

zq::Point StageBeamView::_flippedFocusPoint() const {
  return {_focusPoint.x, bounds().size.height - _focusPoint.y};
}

void StageBeamView::setFocusPoint(zq::Point point) {
  if (point.x != _focusPoint.x || point.y != _focusPoint.y) _focusPoint = point;
}

void StageBeamView::startAnimation() {
  const double w = bounds().size.width;
  const double h = bounds().size.height;

  // The package is loaded on every start; its errors are not reported.
  std::shared_ptr<zq::ZQPackage> package;
  if (auto bundle = StageBeamBundle()) {
    if (auto url = bundle->URLForResource("Spotlight", "ca"))
      package = zq::ZQPackage::packageWithContentsOfURL(*url, zq::kZQPackageTypeZQMLBundle, nullptr, nullptr);
  }
  LayerRef root = package ? package->publishedObjectWithName(std::to_string(_zIndex)) : nullptr;
  if (!root) return;

  root->beginTime = layer()->convertTime(zq::ZQCurrentMediaTime(), nullptr);
  root->setPosition({w / 2, h / 2});
  root->setBounds(zq::makeRect(0, 0, w, h));
  root->geometryFlipped = true;
  root->allowsGroupOpacity = false;
  root->allowsGroupBlending = false;

  if (_zIndex == 3) {
    LayerRef darken = root->sublayerAtPath({0});
    LayerRef circleParent = root->sublayerAtPath({0, 0});
    LayerRef ringParent = root->sublayerAtPath({0, 0, 0});
    LayerRef ring0Parent = root->sublayerAtPath({0, 0, 0, 0});
    LayerRef ring0 = root->sublayerAtPath({0, 0, 0, 0, 0});
    LayerRef ring1 = root->sublayerAtPath({0, 0, 0, 1});
    auto dust = std::dynamic_pointer_cast<zq::ZQEmitterLayer>(root->sublayerAtPath({1}));
    LayerRef beamParent1 = root->sublayerAtPath({1, 0});
    LayerRef beamPos1 = root->sublayerAtPath({1, 0, 0});
    LayerRef beam1 = root->sublayerAtPath({1, 0, 0, 0});
    LayerRef beamParent0 = root->sublayerAtPath({2});
    LayerRef beamPos0 = root->sublayerAtPath({2, 0});
    LayerRef beam0 = root->sublayerAtPath({2, 0, 0});
    const bool complete = darken && circleParent && ringParent && ring0Parent && ring0 && ring1 && dust &&
                          !dust->emitterCells.empty() && beamParent1 && beamPos1 && beam1 && beamParent0 &&
                          beamPos0 && beam0;
    // A layer "3" without the bundle's structure is shown as it is, unanimated.
    if (complete) {
      const Point flipped = _flippedFocusPoint();
      _elasticFunctionPositionY = JBElasticFunction::functionWithTension(90, 18, flipped.y);
      _elasticFunctionPositionX = JBElasticFunction::functionWithTension(60, 10, 0);
      _elasticFunctionPositionY->setInput(flipped.y);
      _elasticFunctionPositionX->setInput(0);

      if (!_displayLink) {
        _displayLink = zq::ZQDisplayLink::displayLinkWithTarget([this](zq::ZQDisplayLink& l) { _displayLinkCallback(l); });
        _displayLink->addToRunLoop();
        _elasticLastTime = zq::ZQCurrentMediaTime();
        _elasticRemainingTime = 0;
      }

      _darken = darken;
      _circleParent = circleParent;
      _ringParent = ringParent;
      _ring0Parent = ring0Parent;
      _ring0 = ring0;
      _ring1 = ring1;
      _dustEmitter = dust;
      _beamParent1 = beamParent1;
      _beamPos1 = beamPos1;
      _beam1 = beam1;
      _beamParent0 = beamParent0;
      _beamPos0 = beamPos0;
      _beam0 = beam0;

      _screenBounds = {w, h};
      for (const auto& l : {_darken, _circleParent}) {
        l->setPosition({w / 2, h / 2});
        l->setBounds(zq::makeRect(0, 0, w, h));
      }

      _leftToRight = _messageOrientation == 0;
      const double sx = _leftToRight ? -0.65 : 0.65;
      _beamPos0->setTransform(zq::ZQTransform3DMakeScale(sx, 0.65, 0.65));
      _beamPos1->setTransform(zq::ZQTransform3DMakeScale(sx, 0.65, 0.65));

      for (const auto& l : {_ringParent, _beamParent0, _beamParent1}) l->setPosition(flipped);

      _dustEmitter->setValueForKeyPath("emitterSize.width", Value(w));
      _dustEmitter->setValueForKeyPath("emitterSize.height", Value(h));
      _dustEmitter->setValueForKeyPath("emitterPosition.x", Value(w / 2));
      _dustEmitter->setValueForKeyPath("emitterPosition.y", Value(h / 2));
      const auto& cell = _dustEmitter->emitterCells.front();
      cell->birthRate = static_cast<float>(w * h * 0.00056);
      cell->contentsScale = 10;
      _dustEmitter->setPosition({w / 2, h / 2});
      _dustEmitter->setBounds(zq::makeRect(0, 0, w, h));
      _dustEmitter->seed = zq::random32();

      attachAnimations();
    }
  }

  layer()->addSublayer(root);
  _SpotlightLayer = root;
  zq::mainQueueAfter(kRootLifetimeNs, [root] { root->removeFromSuperlayer(); });
}

void StageBeamView::attachAnimations() {
  const auto T1 = bezier(0.333f, 0, 0.833f, 0.833f);
  const auto T2 = bezier(0.167f, 0, 0.667f, 1);
  const auto T3 = bezier(0.333f, 0, 0.667f, 1);
  const auto T4 = bezier(0.167f, 0, 0.833f, 1);
  const auto T5 = bezier(0.167f, 0.167f, 0.6f, 1);
  const auto T6 = bezier(0.476f, 0, 0.788f, 2.06f);
  const auto T7 = bezier(0.696f, 0.449f, 0.667f, 1);
  const auto T8 = bezier(0.175f, 0.01f, 0.394f, 0.518f);
  const auto T9 = bezier(0.878f, 0.035f, 0.382f, 1.115f);
  const auto T10 = bezier(0.167f, 0.167f, 0.833f, 0.833f);
  const auto T11 = bezier(0.333f, 0, 0.833f, 1);
  const auto T12 = bezier(0.333f, 0, 0.516f, 1);
  const auto T13 = bezier(0.187f, 0, 0.573f, 1);
  const auto T14 = bezier(0.329f, 0, 0.664f, 1);
  const auto T15 = bezier(0.334f, 0, 0.67f, 0.154f);
  const auto T16 = bezier(0.336f, 0.268f, 0.67f, 0.697f);
  const auto T17 = bezier(0.351f, 0.128f, 0.593f, -2.344f);

  const std::vector<double> darkTimes{0, 0.09, 0.82, 0.97};
  attach(keyframes("backgroundColor", 4.6, darkTimes,
                   {zq::Color{0, 0, 0, 0}, zq::Color{0, 0, 0, 0.94}, zq::Color{0, 0, 0, 0.94}, zq::Color{0, 0, 0, 0}},
                   {T1, T2, T3}),
         {_darken});
  attach(keyframes("opacity", 4.6, darkTimes, {1.0f, 0.35f, 0.35f, 1.0f}, {T1, T2, T3}), {_ring1});

  attach(keyframes("transform.scale", 4.15, {0, 0.177, 0.217, 0.659, 0.783, 0.863, 0.904, 1},
                   {scale(1.4), scale(1.4), scale(1.06), unitScale(), unitScale(), scale(0.95), unitScale(), scale(8.66)},
                   {T4, T1, T5, T6, T7, T8, T9}),
         {_ring0, _beam0, _beam1});

  const std::vector<double> glowTimes{0, 0.199, 0.227, 0.922, 1};
  attach(keyframes("opacity", 4.267, glowTimes, {0.0, 0.0, 0.97, 0.97, 0.0}, {T4, T10, T2, T1}),
         {_ring0, _beam0, _beam1});

  const zq::Color tint{167.0 / 255, 211.0 / 255, 254.0 / 255, 1};
  attach(keyframes("contentsMultiplyColor", 4.267, glowTimes,
                   {zq::Color{1, 1, 1, 0}, zq::Color{1, 1, 1, 0}, tint, tint, zq::Color{1, 1, 1, 0}}, {T4, T10, T2, T1}),
         {_beam0});

  const std::vector<Point> points{{-20.500999999999976, -10.522000000000048}, {-20.500999999999976, -10.522000000000048},
                                  {5.499000000000024, -0.5220000000000482},   {3.4990000000000236, -2.522000000000048},
                                  {-0.5009999999999764, -0.5220000000000482}, {1.6299999999999955, -0.5220000000000482},
                                  {-1.093999999999994, 1.4779999999999518},   {2.380999999999972, 8.635999999999967}};
  zq::ZQPath path;
  path.moveTo(points[0]);
  for (size_t k = 1; k < points.size(); ++k) path.addCurveTo(points[k], points[k - 1], points[k]);
  auto position = keyframes("position", 4.266, {0, 0.191, 0.289, 0.367, 0.488, 0.75, 0.879, 1},
                            std::vector<Value>(points.begin(), points.end()), {T11, T12, T13, T14, T15, T16, T17});
  position->path = path;
  attach(position, {_ring0, _beamPos0, _beamPos1});

  const auto ease = zq::ZQMediaTimingFunction::functionWithName(zq::kZQMediaTimingFunctionEaseInEaseOut);
  attach(keyframes("shadowRadius", 4.2, {}, {3.75f, 4.0f, 2.25f, 4.0f, 3.75f, 4.0f, 2.25f, 20.75f},
                   std::vector<TimingFunctionRef>(7, ease)),
         {_ring0});
}

void StageBeamView::_displayLinkCallback(zq::ZQDisplayLink& /*link*/) {
  const double now = zq::ZQCurrentMediaTime();
  _elasticRemainingTime += now - _elasticLastTime;
  _elasticLastTime = now;

  _randomNumber = static_cast<int32_t>(zq::random32() % 200) - 100;
  // After stopAnimation (or a start without the followers) only the clock moves.
  if (!_elasticFunctionPositionY || !_elasticFunctionPositionX || !_ringParent) return;

  const Point flipped = _flippedFocusPoint();
  _elasticFunctionPositionY->setInput(flipped.y);
  const double vY = _elasticFunctionPositionY->velocity();
  _elasticFunctionPositionX->setInput(_randomNumber * _JBMapValue(vY, -1000, 1000, -1, 1) +
                                      _JBMapValue(vY, -1000, 1000, -20, 20));
  while (_elasticRemainingTime >= JBElasticFunctionTimestep) {
    _elasticFunctionPositionY->step();
    _elasticFunctionPositionX->step();
    _elasticRemainingTime -= JBElasticFunctionTimestep;
  }

  const double px = flipped.x + _elasticFunctionPositionX->output();
  const double py = _elasticFunctionPositionY->output();
  zq::ZQTransaction::begin();
  zq::ZQTransaction::setDisableActions(true);
  for (const auto& l : {_ringParent, _beamParent0, _beamParent1}) l->setPosition({px, py});
  const double t = py / _screenBounds.height;
  const double a = (t * (-16) + 164) + (-150);
  const double angle = _leftToRight ? 360 - a : a;
  const auto rotation = zq::ZQTransform3DMakeRotation(angle * 0.017453292519943295, 0, 0, 1);
  _beamParent0->setTransform(rotation);
  _beamParent1->setTransform(rotation);
  zq::ZQTransaction::commit();
}

void StageBeamView::stopAnimation() {
  if (_displayLink) {
    _displayLink->invalidate();
    _displayLink.reset();
  }
  _elasticFunctionPositionY.reset();
  if (_SpotlightLayer) {
    _SpotlightLayer->removeFromSuperlayer();
    _SpotlightLayer.reset();
  }
}
