#include "extensions/StageBeam/StageBeamBundle.h"

std::optional<jb::Bundle> StageBeamBundle() {
#ifdef STAGEBEAM_BUNDLE_PATH
  return jb::Bundle(STAGEBEAM_BUNDLE_PATH);
#else
  return jb::Bundle::bundleForAddress(reinterpret_cast<const void*>(&StageBeamBundle));
#endif
}
