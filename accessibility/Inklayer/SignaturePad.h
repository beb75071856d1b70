#pragma once

#include "platform/axruntime/SafeCategory.h"

// What the two signature pads answer alike: one element that switches into
// direct-touch mode when activated, so that a screen-reader user can draw
// with a finger; the mode ends 3.0 s after the activation or the last
// drawing change. Each pad category keeps its timer under its own key.
// Main thread; the timer runs its blocks on the main queue and a scheduled
// stop holds the pad until it has run.
namespace inklayer {

void addSignaturePadMethods(ax::SafeCategoryBuilder& category, const void* timerKey);

// Drawing went on: the pending end of direct-touch mode moves to 3.0 s from
// now (nothing for a pad that was never activated).
void restartDirectTouchCountdown(const ax::Value& pad);

}  // namespace inklayer
