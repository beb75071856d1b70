#pragma once

#include "platform/axruntime/Object.h"
#include "platform/axruntime/Runtime.h"

#include <cstdint>

// The toolkit pieces that the application plug-ins (cloud drive, payments,
// camera effects, handwriting picker) rely on beyond the other toolkit
// headers.
//
// Registered with the toolkit in every runtime:
// - VJImage: a bitmap of the graphics layer (width, height) and what the
//   runtime's image analysis finds in it (analysisDescription; the analysis
//   itself is not modelled: a host or a test sets what it would find);
//   VLImage gains VJImage (its bitmap, nil unless set);
// - VLAccessibilityCustomAction gains sortPriority (0 unless set), the rank
//   by which assistive technologies order the actions of one element;
// - VLApplication gains statusBarOrientation (the interface orientation of
//   the status bar: 1 portrait, 2 upside down, 3 and 4 landscape; 1 unless
//   the host sets it).
// Main thread.
namespace vl {

using ax::Value;

// Speech attributes: the text is spoken in a higher pitch, and as text
// being typed.
inline constexpr const char* VLAccessibilityTokenHighPitch = "VLAccessibilityTokenHighPitch";
inline constexpr const char* VLAccessibilityTokenTextInsertion = "VLAccessibilityTokenTextInsertion";

// Sort priorities of custom actions; a delete action ranks after the others.
inline constexpr int64_t AXCustomActionSortPriorityDefault = 0;
inline constexpr int64_t AXCustomActionSortPriorityDelete = -1000;

// Whether the device has the phone idiom (the current device's
// userInterfaceIdiom is 0).
bool AXDeviceIsPhoneIdiom();

// The runtime's description of a photo: the analysis description of the
// bitmap (a VJImage), nil when there is no bitmap or nothing was found. The
// options (which kinds of content to describe) are accepted and not used.
Value VLAXPhotoDescriptionString(const Value& bitmap, int64_t options);

void registerAppClasses(ax::Runtime& runtime);

}  // namespace vl
