#pragma once

#include "platform/axruntime/Value.h"

// A rating (a fraction from 0.0 to 1.0) as a spoken star count out of five,
// in half stars: "3.5 stars" through the toolkit's "star.count.float"
// format, whole counts through the runtime's star-rating string. A rating
// outside 0 to 1 is limited to it; one that is not a number counts as 0.
// Exported by both store bundles. Main thread.
extern "C" AX_EXPORT ax::Value starStringForStarCount(float rating);
