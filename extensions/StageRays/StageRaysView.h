#pragma once

#include <cstdint>
#include <set>

#include "platform/effectkit/EffectView.h"
#include "platform/effectkit/FullScreenEffect.h"
#include "platform/layerkit/Layer.h"

// The view that plays the lasers effect. It loads the bundle's layer package
// "Lasers.ca", shows the layer published as "0" over its bounds with the
// halo, the replicated lasers and the spotlight on the focus point and a
// flicker on the lasers, and removes it 5.7 s after the start. Focus moves
// after the start move those three layers at once, without implicit
// animation.
//
// Main thread only: the host calls every method there and the delayed
// removal runs on the main queue.
class StageRaysView : public jb::View, public jb::JBFullscreenEffectView {
 public:
  static const jb::EffectViewClass& viewClass();
  // {0}.
  static std::set<int64_t> effectedZIndexes() { return {0}; }

  void startAnimation() override;
  // Removes the latest root layer; nothing happens before a start.
  void stopAnimation() override;

  int64_t zIndex() const override { return _zIndex; }
  void setZIndex(int64_t zIndex) override { _zIndex = zIndex; }
  zq::Point focusPoint() const override { return _focusPoint; }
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

  // (focusPoint.x, bounds height - focusPoint.y).
  zq::Point _flippedFocusPoint() const;

  // The latest root layer shown.
  const zq::LayerRef& lasersLayer() const { return _lasersLayer; }

 private:
  zq::LayerRef _lasersLayer;
  zq::LayerRef _haloLayer;
  zq::LayerRef _replicatorLayer;
  zq::LayerRef _spotlightLayer;
  int8_t _messageOrientation = 0;
  int64_t _zIndex = 0;
  jb::ImageRef _messageImage;
  jb::URL _effectFileURL;
  zq::Point _focusPoint;
  zq::Rect _messageRect;
};
