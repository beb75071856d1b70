#pragma once

#include "Spreadtally.pb.h"

namespace spreadtally {

// Whether the device runs an internal build. A build-time switch
// (LUMARO_TALLYRUNNER_INTERNAL_INSTALL), off in the normal build.
inline bool KWXIsInternalInstall() {
#ifdef LUMARO_TALLYRUNNER_INTERNAL_INSTALL
  return true;
#else
  return false;
#endif
}

}  // namespace spreadtally
