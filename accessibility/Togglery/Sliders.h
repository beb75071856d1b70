#pragma once

#include "platform/axruntime/Object.h"

// What the continuous and stepped slider categories share.
namespace togglery {

// The slider kind's announcement clock: a process-wide time stamp in
// seconds of absolute time, 0 until the first announcement.
enum class SliderKind { Continuous, Stepped };

// After the host's drag tracking: announces the slider's attributed value
// when more than 1.0 s has passed since the kind's last throttled
// announcement, then stores the time read after posting.
void announceWhileDragging(const ax::Value& slider, SliderKind kind);
// At the end of a drag: always announces; the time stamp stays.
void announceDragEnd(const ax::Value& slider);

// Inherited custom actions in a mutable copy with the module's open and
// close actions.
ax::Value sliderCustomActions(const ax::Value& slider, const ax::Value& inherited);

}  // namespace togglery
