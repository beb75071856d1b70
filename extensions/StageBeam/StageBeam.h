#pragma once

#include <vector>

#include "platform/effectkit/FullScreenEffect.h"

// The spotlight full-screen message effect's description: what the host asks
// before it plays the effect with StageBeamView. Main thread (the host's);
// soundEffectFileURL is safe from any thread.
class StageBeam : public jb::JBFullScreenEffect {
 public:
  // The message filters: one of type 2 with content alpha 0.3.
  StageBeam();

  const std::vector<jb::MessageFilterRef>& filters() const { return _filters; }
  void setFilters(std::vector<jb::MessageFilterRef> filters) { _filters = std::move(filters); }

  // The bundle's "Spotlight.m4r", looked up once per process; the same URL
  // object (or null, when the bundle has none) on every call.
  jb::URL soundEffectFileURL() override;
  bool soundEffectHasHapticTrack() override { return true; }
  int64_t layerCount() override { return 4; }
  const jb::EffectViewClass* effectViewClass() override;
  bool shouldDrawOverNavigationBar() override { return true; }
  bool effectIsDark() override { return true; }
  double duration() override { return 5.7; }
  std::optional<zq::Color> backgroundColor() override { return zq::kClearColor; }
  std::vector<jb::MessageFilterRef> messageFilters() override { return _filters; }

 private:
  std::vector<jb::MessageFilterRef> _filters;
};
