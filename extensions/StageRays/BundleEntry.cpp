// The module's entry point for the messaging host.
#include "extensions/StageRays/StageRays.h"
#include "platform/effectkit/EffectHost.h"

namespace {
std::unique_ptr<jb::JBFullScreenEffect> makeEffect() { return std::make_unique<StageRays>(); }
}  // namespace

extern "C" __attribute__((visibility("default"))) const JBEffectBundleInfo* JBEffectBundleEntry() {
  static const JBEffectBundleInfo info{kJBEffectBundleABIVersion, "com.orvane.messages.effect.StageRays", &makeEffect};
  return &info;
}
