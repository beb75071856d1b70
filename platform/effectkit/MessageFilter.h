#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/layerkit/Filter.h"
#include "platform/layerkit/Value.h"

// How the messaging host treats the message balloons while an effect plays.
// Unset members are left to the host's defaults. Main thread.
namespace jb {

class JBFullscreenEffectMessageFilter {
 public:
  static std::shared_ptr<JBFullscreenEffectMessageFilter> filter() {
    return std::make_shared<JBFullscreenEffectMessageFilter>();
  }

  void setType(int64_t type) { fType = type; }
  int64_t type() const { return fType; }
  void setDirection(int64_t direction) { fDirection = direction; }
  std::optional<int64_t> direction() const { return fDirection; }
  void setContentAlpha(double alpha) { fContentAlpha = alpha; }
  std::optional<double> contentAlpha() const { return fContentAlpha; }
  void setTextCompositingFilter(zq::FilterRef filter) { fTextCompositingFilter = std::move(filter); }
  const zq::FilterRef& textCompositingFilter() const { return fTextCompositingFilter; }
  void setBalloonBackdropFilters(std::vector<zq::FilterRef> filters) { fBackdrop = std::move(filters); }
  const std::optional<std::vector<zq::FilterRef>>& balloonBackdropFilters() const { return fBackdrop; }
  void setTextColor(zq::Color color) { fTextColor = color; }
  std::optional<zq::Color> textColor() const { return fTextColor; }

 private:
  int64_t fType = 0;
  std::optional<int64_t> fDirection;
  std::optional<double> fContentAlpha;
  zq::FilterRef fTextCompositingFilter;
  std::optional<std::vector<zq::FilterRef>> fBackdrop;
  std::optional<zq::Color> fTextColor;
};

using MessageFilterRef = std::shared_ptr<JBFullscreenEffectMessageFilter>;

}  // namespace jb
