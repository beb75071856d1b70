#pragma once

#include "platform/axruntime/Object.h"

// Held-back playback of tap and heartbeat messages while the screen reader
// runs. Main thread.
namespace sketchtap {

// Without the screen reader: the host's method at once. With it: posts the
// notification (when not 0), sets the waiting flag, and after the delay calls
// the host's method with the same arguments on the main thread (the block
// keeps the message and its arguments), then clears the flag.
ax::Value holdBackPlayback(ax::Call& c, double delaySeconds, uint32_t notification);

}  // namespace sketchtap
