#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/layerkit/Animation.h"
#include "platform/layerkit/Geometry.h"
#include "platform/layerkit/Value.h"

// Layers of the layer library: a tree of layers with geometry, timing, key-
// path values and attached animations. Nothing is drawn; the tree is the
// result. Layers are created, changed and read on the main thread only.
namespace zq {

class ZQLayer;
using LayerRef = std::shared_ptr<ZQLayer>;

class ZQLayer : public std::enable_shared_from_this<ZQLayer> {
 public:
  static LayerRef layer() { return std::make_shared<ZQLayer>(); }
  virtual ~ZQLayer() = default;

  std::string name;

  // Geometry. Changing position, bounds, transform or opacity outside a
  // transaction with disabled actions counts as an implicit action.
  Point position() const { return fPosition; }
  void setPosition(Point p);
  Rect bounds() const { return fBounds; }
  void setBounds(Rect r);
  Transform3D transform() const { return fTransform; }
  void setTransform(const Transform3D& t);
  float opacity() const { return fOpacity; }
  void setOpacity(float opacity);
  // Changes made while implicit actions were enabled.
  int implicitActionCount() const { return fImplicitActions; }

  bool geometryFlipped = false;
  bool allowsGroupOpacity = true;
  bool allowsGroupBlending = true;
  double beginTime = 0;

  // Media time (seconds) converted into this layer's time: the begin times
  // of the layer and its ancestors are subtracted. With a source layer the
  // time is first converted out of that layer's time.
  double convertTime(double t, const ZQLayer* fromLayer) const;

  // Tree.
  const std::vector<LayerRef>& sublayers() const { return fSublayers; }
  // The i-th sublayer, or null when there is none.
  LayerRef sublayer(size_t i) const { return i < fSublayers.size() ? fSublayers[i] : nullptr; }
  // The layer reached from this one by the sublayer indexes in turn
  // ({0, 1}: the second sublayer of the first), or null when one is missing.
  LayerRef sublayerAtPath(std::initializer_list<size_t> path);
  LayerRef superlayer() const { return fSuperlayer.lock(); }
  // Appends the layer, taking it from its earlier superlayer.
  void addSublayer(const LayerRef& layer);
  // Does nothing for a layer without superlayer.
  void removeFromSuperlayer();

  // Key-path values ("shadowRadius", "emitterSize.width").
  virtual void setValueForKeyPath(const std::string& keyPath, Value value);
  virtual Value valueForKeyPath(const std::string& keyPath) const;

  // Animations, in the order added. An empty key is allowed and never
  // replaces; a named key replaces the earlier animation of that key.
  void addAnimation(AnimationRef animation, const std::string& key);
  AnimationRef animationForKey(const std::string& key) const;
  const std::vector<std::pair<std::string, AnimationRef>>& animations() const { return fAnimations; }

  // A deep copy of the layer and its sublayers (without animations).
  virtual LayerRef copyTree() const;

 protected:
  void copyInto(ZQLayer& to) const;

 private:
  void noteChange();

  Point fPosition;
  Rect fBounds;
  Transform3D fTransform;
  float fOpacity = 1;
  int fImplicitActions = 0;
  std::vector<LayerRef> fSublayers;
  std::weak_ptr<ZQLayer> fSuperlayer;
  std::map<std::string, Value> fValues;
  std::vector<std::pair<std::string, AnimationRef>> fAnimations;
};

// A particle cell of an emitter.
class ZQEmitterCell {
 public:
  std::string name;
  float birthRate = 0;
  double contentsScale = 1;
};
using EmitterCellRef = std::shared_ptr<ZQEmitterCell>;

// A layer that emits particles from its cells. The key paths
// "emitterSize.width", "emitterSize.height", "emitterPosition.x" and
// "emitterPosition.y" read and write the emitter's size and position.
class ZQEmitterLayer : public ZQLayer {
 public:
  Size emitterSize;
  Point emitterPosition;
  uint32_t seed = 0;
  std::vector<EmitterCellRef> emitterCells;

  void setValueForKeyPath(const std::string& keyPath, Value value) override;
  Value valueForKeyPath(const std::string& keyPath) const override;
  LayerRef copyTree() const override;
};

}  // namespace zq
