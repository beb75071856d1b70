/*
 * Maintains the layer tree and the values recorded on it. A parent owns its sublayers through
 * shared references while they point back weakly, so parent and child don't keep each other alive.
 * Geometry setters store the value and then report to noteChange; copyTree makes new layers and
 * fills them through copyInto.
 */
#include "platform/layerkit/Layer.h"

#include <algorithm>

#include "platform/layerkit/Transaction.h"

namespace zq {

void ZQLayer::noteChange() {
  // Counts setter calls, not differences: setting the value already held counts too.
  if (!ZQTransaction::disableActions()) ++fImplicitActions;
}

void ZQLayer::setPosition(Point p) {
  fPosition = p;
  noteChange();
}

void ZQLayer::setBounds(Rect r) {
  fBounds = r;
  noteChange();
}

void ZQLayer::setTransform(const Transform3D& t) {
  fTransform = t;
  noteChange();
}

void ZQLayer::setOpacity(float opacity) {
  fOpacity = opacity;
  noteChange();
}

double ZQLayer::convertTime(double t, const ZQLayer* fromLayer) const {
  // Adding begin times up the source chain gives media time, and subtracting them up this layer's
  // chain gives local time. With no source, t = 1000, a begin time of 5 here and 10 on the parent,
  // the result is 985.
  for (const ZQLayer* l = fromLayer; l != nullptr; l = l->fSuperlayer.lock().get()) t += l->beginTime;
  for (const ZQLayer* l = this; l != nullptr; l = l->fSuperlayer.lock().get()) t -= l->beginTime;
  return t;
}

LayerRef ZQLayer::sublayerAtPath(std::initializer_list<size_t> path) {
  // An empty path returns this layer itself. The layer must already be owned by a shared_ptr.
  LayerRef layer = shared_from_this();
  for (size_t i : path) {
    layer = layer->sublayer(i);
    if (!layer) return nullptr;
  }
  return layer;
}

void ZQLayer::addSublayer(const LayerRef& layer) {
  if (!layer || layer.get() == this) return;
  // Detaching first keeps a layer in at most one sublayer list; adding it again to the same parent
  // moves it to the end.
  layer->removeFromSuperlayer();
  layer->fSuperlayer = weak_from_this();
  fSublayers.push_back(layer);
}

void ZQLayer::removeFromSuperlayer() {
  LayerRef parent = fSuperlayer.lock();
  fSuperlayer.reset();
  if (!parent) return;
  auto& list = parent->fSublayers;
  list.erase(std::remove_if(list.begin(), list.end(), [this](const LayerRef& l) { return l.get() == this; }),
             list.end());
}

void ZQLayer::setValueForKeyPath(const std::string& keyPath, Value value) { fValues[keyPath] = std::move(value); }

Value ZQLayer::valueForKeyPath(const std::string& keyPath) const {
  auto it = fValues.find(keyPath);
  return it == fValues.end() ? Value{} : it->second;
}

void ZQLayer::addAnimation(AnimationRef animation, const std::string& key) {
  if (!animation) return;
  if (!key.empty()) {
    for (auto& entry : fAnimations) {
      if (entry.first == key) {
        // The replacement takes over the old entry's place in the order instead of moving to the
        // end.
        entry.second = std::move(animation);
        return;
      }
    }
  }
  fAnimations.emplace_back(key, std::move(animation));
}

AnimationRef ZQLayer::animationForKey(const std::string& key) const {
  for (const auto& entry : fAnimations) {
    if (!key.empty() && entry.first == key) return entry.second;
  }
  return nullptr;
}

// Writes the fields directly rather than through the setters, so copying adds nothing to the
// implicit action count of the target.
void ZQLayer::copyInto(ZQLayer& to) const {
  to.name = name;
  to.fPosition = fPosition;
  to.fBounds = fBounds;
  to.fTransform = fTransform;
  to.fOpacity = fOpacity;
  to.geometryFlipped = geometryFlipped;
  to.allowsGroupOpacity = allowsGroupOpacity;
  to.allowsGroupBlending = allowsGroupBlending;
  to.beginTime = beginTime;
  to.fValues = fValues;
  // The virtual copyTree lets an emitter sublayer stay an emitter. The target must already be
  // owned by a shared_ptr, since addSublayer stores a weak reference to it.
  for (const auto& sub : fSublayers) to.addSublayer(sub->copyTree());
}

LayerRef ZQLayer::copyTree() const {
  auto copy = std::make_shared<ZQLayer>();
  copyInto(*copy);
  return copy;
}

void ZQEmitterLayer::setValueForKeyPath(const std::string& keyPath, Value value) {
  // These four paths bypass the value map, so a number written here reads back as a double and a
  // non-numeric value becomes 0.
  if (keyPath == "emitterSize.width") {
    emitterSize.width = toDouble(value);
  } else if (keyPath == "emitterSize.height") {
    emitterSize.height = toDouble(value);
  } else if (keyPath == "emitterPosition.x") {
    emitterPosition.x = toDouble(value);
  } else if (keyPath == "emitterPosition.y") {
    emitterPosition.y = toDouble(value);
  } else {
    ZQLayer::setValueForKeyPath(keyPath, std::move(value));
  }
}

Value ZQEmitterLayer::valueForKeyPath(const std::string& keyPath) const {
  if (keyPath == "emitterSize.width") return emitterSize.width;
  if (keyPath == "emitterSize.height") return emitterSize.height;
  if (keyPath == "emitterPosition.x") return emitterPosition.x;
  if (keyPath == "emitterPosition.y") return emitterPosition.y;
  return ZQLayer::valueForKeyPath(keyPath);
}

LayerRef ZQEmitterLayer::copyTree() const {
  auto copy = std::make_shared<ZQEmitterLayer>();
  copyInto(*copy);
  copy->emitterSize = emitterSize;
  copy->emitterPosition = emitterPosition;
  copy->seed = seed;
  // Cells are duplicated so that editing one in the copy leaves the source layer unchanged.
  for (const auto& cell : emitterCells) copy->emitterCells.push_back(std::make_shared<ZQEmitterCell>(*cell));
  return copy;
}

}  // namespace zq
