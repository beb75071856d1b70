#pragma once

#include <cstdint>
#include <memory>

#include "platform/effectkit/Bundle.h"
#include "platform/layerkit/Geometry.h"
#include "platform/layerkit/Layer.h"

// The views of full-screen effects. Main thread.
namespace jb {

// A message's picture as the host hands it over; effects only keep it.
struct Image {
  zq::Size size;
};
using ImageRef = std::shared_ptr<const Image>;

// The toolkit's view: a bounds rectangle and the layer that backs it.
class View {
 public:
  View() : fLayer(zq::ZQLayer::layer()) {}
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  zq::Rect bounds() const { return fLayer->bounds(); }
  void setBounds(zq::Rect bounds) { fLayer->setBounds(bounds); }
  const zq::LayerRef& layer() const { return fLayer; }

 private:
  zq::LayerRef fLayer;
};

// What the host asks of an effect's view: it sets the properties, then calls
// startAnimation, and stopAnimation when the effect ends.
class JBFullscreenEffectView {
 public:
  virtual ~JBFullscreenEffectView() = default;

  virtual void startAnimation() = 0;
  virtual void stopAnimation() = 0;

  virtual int64_t zIndex() const = 0;
  virtual void setZIndex(int64_t zIndex) = 0;
  virtual zq::Point focusPoint() const = 0;
  virtual void setFocusPoint(zq::Point point) = 0;
  virtual zq::Rect messageRect() const = 0;
  virtual void setMessageRect(zq::Rect rect) = 0;
  virtual int8_t messageOrientation() const = 0;
  virtual void setMessageOrientation(int8_t orientation) = 0;
  virtual ImageRef messageImage() const = 0;
  virtual void setMessageImage(ImageRef image) = 0;
  virtual URL effectFileURL() const = 0;
  virtual void setEffectFileURL(URL url) = 0;

  // The toolkit view the effect plays in.
  virtual View& view() = 0;
};

}  // namespace jb
