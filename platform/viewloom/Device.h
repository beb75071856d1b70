#pragma once

#include "platform/axruntime/Object.h"

// The screen, the device and the low-level events of the toolkit, as far as
// the plug-ins read them (registered with the toolkit in every runtime):
// - VLScreen: mainScreen (one per runtime) with its bounds, which a host or
//   a test sets (setBounds:); 390 x 844 points until then;
// - VLDevice: currentDevice (one per runtime) with its userInterfaceIdiom,
//   1 (tablet) when AssistiveState::devicePad is set, else 0 (phone);
// - VLEvent: a toolkit event that may carry a low-level platform event
//   (_vjEvent, set with _setVJEvent:); VJEvent: the low-level event with its
//   locationInWindow (setLocationInWindow:);
// - on QNObject: _accessibilityResetContainerElements, which detaches the
//   object's cached child elements (kVLAccessibilityStorageKeyChildren) from
//   it as their container.
// Main thread.
namespace vl {

using ax::Value;

// The window location of a low-level event; (0, 0) for anything else.
ax::ZRPoint VJEventGetLocationInWindow(const Value& event);

}  // namespace vl
