#pragma once

#include <vector>

#include "platform/effectkit/FullScreenEffect.h"

// The lasers full-screen message effect's description: what the host asks
// before it plays the effect with StageRaysView. Main thread (the host's);
// soundEffectFileURL is safe from any thread.
class StageRays : public jb::JBFullScreenEffect {
 public:
  // The eight message filters; the blur, saturation and colour-matrix
  // backdrop filters are made once here and shared by entries 1, 2 and 8.
  StageRays();

  const std::vector<jb::MessageFilterRef>& filters() const { return _filters; }
  void setFilters(std::vector<jb::MessageFilterRef> filters) { _filters = std::move(filters); }

  // The bundle's "LasersSoundEffect.m4r", looked up once per process; the
  // same URL object (or null, when the bundle has none) on every call.
  jb::URL soundEffectFileURL() override;
  bool soundEffectHasHapticTrack() override { return true; }
  int64_t layerCount() override { return 1; }
  const jb::EffectViewClass* effectViewClass() override;
  bool shouldDrawOverNavigationBar() override { return false; }
  double duration() override { return 5.7; }
  std::optional<zq::Color> backgroundColor() override { return zq::Color{0, 0, 0, 1}; }
  std::vector<jb::MessageFilterRef> messageFilters() override { return _filters; }

 private:
  std::vector<jb::MessageFilterRef> _filters;
};
