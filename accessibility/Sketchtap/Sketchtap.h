#pragma once

#include "platform/axruntime/Object.h"

#include <string_view>

// Shared by the sketch-canvas plug-in's categories. Main thread.
namespace sketchtap {

// The text for the key in the bundle's table; nil when the bundle was not found.
ax::Value localized(std::string_view key);

}  // namespace sketchtap

// The process-wide waiting flag: YES while a message is about to start
// playing (after a message ends, and while a tap or heartbeat playback is
// held back); while it is set and the screen reader runs, canvases skip the
// host's idle check.
extern "C" AX_EXPORT bool _axIsWaitingOnHVMessageStart();
extern "C" AX_EXPORT void _axSetIsWaitingOnHVMessageStart(bool waiting);
