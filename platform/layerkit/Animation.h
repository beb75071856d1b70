#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/layerkit/Value.h"

// Animations as descriptions: the layer library records them on layers;
// nothing is rendered. Main thread, as layers are.
namespace zq {

// A cubic Bézier timing curve from (0, 0) to (1, 1) with two control
// points, stored in single precision.
class ZQMediaTimingFunction {
 public:
  static std::shared_ptr<ZQMediaTimingFunction> functionWithControlPoints(float c1x, float c1y, float c2x, float c2y);
  // One of the named curves below; an unknown name gives the linear curve.
  static std::shared_ptr<ZQMediaTimingFunction> functionWithName(const std::string& name);

  std::array<float, 4> controlPoints() const { return fPoints; }
  // The name it was made from, empty for a curve made from control points.
  const std::string& name() const { return fName; }

 private:
  std::array<float, 4> fPoints{};
  std::string fName;
};

inline constexpr const char* kTimingFunctionLinear = "linear";
inline constexpr const char* kZQMediaTimingFunctionDefault = "default";
inline constexpr const char* kZQMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";

using TimingFunctionRef = std::shared_ptr<ZQMediaTimingFunction>;

// A path of cubic curves, as keyframe position animations follow.
struct ZQPath {
  struct Curve {
    Point control1;
    Point control2;
    Point end;
    friend bool operator==(const Curve&, const Curve&) = default;
  };
  Point start;
  std::vector<Curve> curves;

  void moveTo(Point p) {
    start = p;
    curves.clear();
  }
  void addCurveTo(Point end, Point control1, Point control2) { curves.push_back({control1, control2, end}); }
};

enum class BeginTimeMode { kRelative, kAbsolute };
inline constexpr BeginTimeMode kZQAnimationAbsolute = BeginTimeMode::kAbsolute;

inline constexpr const char* kFillModeRemoved = "removed";
inline constexpr const char* kZQFillModeForwards = "forwards";

class ZQAnimation {
 public:
  virtual ~ZQAnimation() = default;

  std::string keyPath;
  double duration = 0;
  double beginTime = 0;
  double frameInterval = 0;
  BeginTimeMode beginTimeMode = BeginTimeMode::kRelative;
  std::string fillMode = kFillModeRemoved;
  bool removedOnCompletion = true;
  float repeatCount = 0;
};

class ZQBasicAnimation : public ZQAnimation {
 public:
  static std::shared_ptr<ZQBasicAnimation> animationWithKeyPath(std::string keyPath) {
    auto a = std::make_shared<ZQBasicAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
  }
  Value fromValue;
  Value toValue;
  TimingFunctionRef timingFunction;
};

class ZQKeyframeAnimation : public ZQAnimation {
 public:
  static std::shared_ptr<ZQKeyframeAnimation> animationWithKeyPath(std::string keyPath) {
    auto a = std::make_shared<ZQKeyframeAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
  }
  // Empty key times mean evenly spaced frames.
  std::vector<double> keyTimes;
  std::vector<Value> values;
  std::optional<ZQPath> path;
  // One per interval between frames.
  std::vector<TimingFunctionRef> timingFunctions;
};

using AnimationRef = std::shared_ptr<ZQAnimation>;

}  // namespace zq
