#pragma once

#include "platform/axruntime/Object.h"

// The confirmation that the airplane and Bluetooth buttons put in front of
// a tap that would cut off assistive devices reached over Bluetooth.
namespace radiotile {

// Whether an assistive device depends on Bluetooth now: a Bluetooth
// keyboard with full keyboard access on, a Bluetooth braille display of the
// running screen reader, or switch control running.
bool assistiveDevicesUseBluetooth();

// Shows the alert from the controller (checked as VLViewController): cancel
// dismisses it; confirm sends the host's buttonTapped: of hostClass (the
// implementation below this plug-in's override) with the sender. Nothing
// happens when the controller is no view controller.
void confirmTap(const ax::Value& controller, const ax::Value& sender, const char* hostClass, const char* titleKey,
                const char* confirmKey);

}  // namespace radiotile
