/*
 * Finds the effect's bundle by a build-time path or this function's own address.
 */
#include "extensions/StageRays/StageRaysBundle.h"

std::optional<jb::Bundle> StageRaysBundle() {
#ifdef STAGERAYS_BUNDLE_PATH
  return jb::Bundle(STAGERAYS_BUNDLE_PATH);
#else
  return jb::Bundle::bundleForAddress(reinterpret_cast<const void*>(&StageRaysBundle));
#endif
}
