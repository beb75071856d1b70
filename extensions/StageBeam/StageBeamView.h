#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "extensions/StageBeam/JBElasticFunction.h"
#include "platform/effectkit/EffectView.h"
#include "platform/effectkit/FullScreenEffect.h"
#include "platform/layerkit/DisplayLink.h"
#include "platform/layerkit/Layer.h"

// The view that plays the spotlight effect. It loads the bundle's layer
// package "Spotlight.ca", shows the layer published for its z index over its
// bounds and removes it 5.7 s after the start. At z index 3 it also attaches
// the keyframe animations, sizes the dust emitter and, from a display link,
// lets the ring and the two beams trail the focus point through two springs
// stepped in fixed JBElasticFunctionTimestep steps.
//
// Main thread only: the host calls every method there, the display link
// calls _displayLinkCallback on the thread that started the animation, and
// the delayed removal runs on the main queue.
class StageBeamView : public jb::View, public jb::JBFullscreenEffectView {
 public:
  StageBeamView() = default;
  // Invalidates the display link, whose action refers to the view.
  ~StageBeamView() override;

  static const jb::EffectViewClass& viewClass();
  // {0, 3}.
  static std::set<int64_t> effectedZIndexes() { return {0, 3}; }

  void startAnimation() override;
  // Stops the display link, drops the vertical follower and removes the
  // root layer; nothing happens before a start.
  void stopAnimation() override;

  int64_t zIndex() const override { return _zIndex; }
  void setZIndex(int64_t zIndex) override { _zIndex = zIndex; }
  zq::Point focusPoint() const override { return _focusPoint; }
  // Stores the point when it differs; the next frame picks it up.
  void setFocusPoint(zq::Point point) override;
  zq::Rect messageRect() const override { return _messageRect; }
  void setMessageRect(zq::Rect rect) override { _messageRect = rect; }
  int8_t messageOrientation() const override { return _messageOrientation; }
  void setMessageOrientation(int8_t orientation) override { _messageOrientation = orientation; }
  jb::ImageRef messageImage() const override { return _messageImage; }
  void setMessageImage(jb::ImageRef image) override { _messageImage = std::move(image); }
  jb::URL effectFileURL() const override { return _effectFileURL; }
  void setEffectFileURL(jb::URL url) override { _effectFileURL = std::move(url); }
  jb::View& view() override { return *this; }

  // The per-frame step (the link itself is not read).
  void _displayLinkCallback(zq::ZQDisplayLink& link);
  // (focusPoint.x, bounds height - focusPoint.y).
  zq::Point _flippedFocusPoint() const;

  const zq::DisplayLinkRef& displayLink() const { return _displayLink; }
  void setDisplayLink(zq::DisplayLinkRef link) { _displayLink = std::move(link); }
  double elasticLastTime() const { return _elasticLastTime; }
  void setElasticLastTime(double t) { _elasticLastTime = t; }
  double elasticRemainingTime() const { return _elasticRemainingTime; }
  void setElasticRemainingTime(double t) { _elasticRemainingTime = t; }
  const std::shared_ptr<JBElasticFunction>& elasticFunctionPositionY() const { return _elasticFunctionPositionY; }
  void setElasticFunctionPositionY(std::shared_ptr<JBElasticFunction> f) { _elasticFunctionPositionY = std::move(f); }
  const std::shared_ptr<JBElasticFunction>& elasticFunctionPositionX() const { return _elasticFunctionPositionX; }
  void setElasticFunctionPositionX(std::shared_ptr<JBElasticFunction> f) { _elasticFunctionPositionX = std::move(f); }

  // The latest root layer shown, and the random factor of the last frame.
  const zq::LayerRef& spotlightLayer() const { return _SpotlightLayer; }
  int32_t randomNumber() const { return _randomNumber; }

 private:
  void attachAnimations();

  zq::LayerRef _SpotlightLayer;
  std::shared_ptr<zq::ZQEmitterLayer> _dustEmitter;
  zq::LayerRef _beamParent1, _beam1, _beamParent0, _beam0, _beamPos1, _beamPos0;
  zq::LayerRef _darken, _circleParent, _ringParent, _ring0Parent, _ring0, _ring1;
  bool _leftToRight = false;
  zq::Size _screenBounds;
  int32_t _randomNumber = 0;
  int8_t _messageOrientation = 0;
  int64_t _zIndex = 0;
  jb::ImageRef _messageImage;
  jb::URL _effectFileURL;
  zq::DisplayLinkRef _displayLink;
  double _elasticLastTime = 0;
  double _elasticRemainingTime = 0;
  std::shared_ptr<JBElasticFunction> _elasticFunctionPositionY;
  std::shared_ptr<JBElasticFunction> _elasticFunctionPositionX;
  zq::Point _focusPoint;
  zq::Rect _messageRect;
};
