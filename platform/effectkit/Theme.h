#pragma once

#include <cstdint>

#include "platform/layerkit/Value.h"

// The messaging toolkit's appearance: balloon colours per colour type,
// resolved for a trait collection (user-interface style 1 light, 2 dark).
// Main thread.
namespace jb {

struct VLTraitCollection {
  int64_t userInterfaceStyle = 0;
  static VLTraitCollection traitCollectionWithUserInterfaceStyle(int64_t style) { return {style}; }
};

// A colour with a light and a dark appearance.
struct DynamicColor {
  zq::Color light;
  zq::Color dark;
  // The dark colour for style 2, the light one otherwise.
  zq::Color resolvedColorWithTraitCollection(const VLTraitCollection& traits) const {
    return traits.userInterfaceStyle == 2 ? dark : light;
  }
};

class JBTheme {
 public:
  // Colour type -1 is the text on tinted balloons; other types are the text
  // on plain balloons.
  DynamicColor balloonTextColorForColorType(int64_t colorType) const;
};

class JBUIBehavior {
 public:
  static JBUIBehavior& sharedBehaviors();
  const JBTheme& theme() const { return fTheme; }

 private:
  JBTheme fTheme;
};

}  // namespace jb
