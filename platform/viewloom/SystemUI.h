#pragma once

#include "platform/axruntime/Object.h"
#include "platform/axruntime/Runtime.h"

#include <cstdint>
#include <vector>

// The toolkit pieces that the system-UI plug-ins (settings panes, sign-in
// window, sharing sheet, enrolment screens, widgets) rely on beyond
// Viewloom.h and Quickdeck.h.
//
// Classes (registered with the toolkit in every runtime):
// - VLSlider (a VLControl with a value; adjustable), VLTextField (a VLControl
//   with text, which is its accessibility value), VLTextView (a VLScrollView
//   with text; an element with the text-entry and text-area traits while
//   editable, static text otherwise), VLActivityIndicatorView
//   (startAnimating, stopAnimating, isAnimating), VLWindow (a VLView with a
//   rootViewController), VLKeyboard (a VLView; the class method
//   activeKeyboard answers the keyboard the host shows, see
//   setActiveKeyboard);
// - VLImpactFeedbackGenerator (initWithStyle:, impactOccurred, recorded in
//   HapticEvents);
// - VLTableViewCellAccessibilityElement (an element standing for a table
//   cell: tableViewCell);
// - VLViewController gains childViewControllers and addChildViewController:;
//   VLTableViewCell gains editableTextField and the editing and reorder
//   controls of the runtime (_accessibilityCellEditingControl,
//   _accessibilityCellReorderControl, each settable with the set... form);
// - VLScrollView gains _accessibilityScrollToFrame:forView: (scrolls the
//   screen frame into view, answers YES) and accessibilityScrollUpPage (one
//   page up, answers whether it moved);
// - VLApplication gains _accessibilityMainWindow (set by the host with
//   _accessibilitySetMainWindow:), _accessibilitySoftwareMimicKeyboard and
//   _accessibilityActiveKeyboard (nil: the toolkit offers none by itself);
// - VLAccessibilityCustomAction gains _accessibilityCustomActionIdentifier
//   (its name unless set) and QNObject _accessibilityPerformCustomActionWith
//   Identifier: (performs the matching action of _privateAccessibility
//   CustomActions, which are the accessibilityCustomActions);
// - QNObject gains the answers that overrides build on: accessibility
//   Identification (accessibilitySetIdentification:), accessibilityElement
//   IsFocused (the screen reader's focus), _accessibilityIsFKARunningForFocusItem (full keyboard access),
//   accessibilityFrameForScrolling (the accessibility frame), and these,
//   nil, NO or 0 by default: _accessibilityScrollStatus,
//   _accessibilityOverridesInvalidFrames, accessibilityUserInputLabels,
//   accessibilityAttributedValue, _accessibilityMediaAnalysisOptions,
//   _iosAccessibilityAttributeValue:, accessibilityNavigationStyle,
//   shouldGroupAccessibilityChildren, focusGroupIdentifier,
//   _accessibilityRoleDescription, _accessibilitySupportsActivateAction,
//   _accessibilityIgnoreInternalLabels; _accessibilityDefaultFocusGroup
//   Identifier answers a name of its own for the object.
// Main thread.
namespace vl {

using ax::Value;

// Announcement and notification arguments of the runtime.
inline constexpr const char* kAXAnnouncementTypeProgressMadeSound = "kAXAnnouncementTypeProgressMadeSound";
inline constexpr const char* kAXPerformElementUpdateImmediatelyToken = "kAXPerformElementUpdateImmediatelyToken";
// The runtime's name for the text-entry trait.
inline constexpr uint64_t kAXTextEntryTrait = 1ull << 18;

// Speaks a text unless speech is going on; the recorder hears every request
// (AccessibilityEvents::speech).
void VLAccessibilitySpeakIfNotSpeaking(const Value& text);
// Speaks a text now, or after the speech going on; the recorder hears every
// request (AccessibilityEvents::speech).
void VLAccessibilitySpeakOrQueueIfNeeded(const Value& text);

// Speech attributes: how to pronounce a word, and phonemes that replace
// the text when spoken.
inline constexpr const char* kAXSpeechAttributeBetterPronunciation = "AXSpeechAttributeBetterPronunciation";
inline constexpr const char* VLAXBetterPronuciationKeyLive = "VLAXBetterPronuciationKeyLive";
inline constexpr const char* AXVLAccessibilitySpeechAttributePhonemeSubstitution =
    "AXVLAccessibilitySpeechAttributePhonemeSubstitution";
// An attributed string of the text whose pronunciation attribute is the key;
// nil for nil.
Value AXAttributedStringForBetterPronuciation(const Value& text, const char* key);

// Haptic taps played by impact feedback generators, by style, in order.
class HapticEvents {
 public:
  explicit HapticEvents(ax::Runtime&) {}
  static HapticEvents& shared();
  std::vector<int64_t> impacts;
};

// The keyboard the host shows (nil: none).
void setActiveKeyboard(const Value& keyboard);

void registerSystemUIClasses(ax::Runtime& runtime);

}  // namespace vl
