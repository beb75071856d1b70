// The avatar app's controller: button labels, the recording timer as clock
// time, the carousel element, face-tracking and banner speech, and the
// avatar grid hidden unless the app is expanded. Main thread.
#include "accessibility/Avatarface/Avatarface.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/SystemUI.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// The three keys all hold 0 and are told apart by address alone, so they must stay separate
// variables.
const char kLiveCellKey = 0;
const char kAvatarCarouselKey = 0;
// Marks the banner text handled last, so that showing it again is silent until the banner is
// hidden.
const char kLastUserInfoStringKey = 0;

// The rest of the bundle reaches these host members by string, which the compiler cannot check.
// Each name or type used that way is therefore declared here, and a mismatch shows up as a
// validation failure.
void checks(ValidationManager& m) {
  for (const char* cls : {"ZKVAvatarListCell", "ZKVAvatar", "ZKVAvatarface", "ZKVMirrorkin"}) m.validateClass(cls);
  m.validateClassIsKindOfClass("MessagesViewController", "XQMessagesAppViewController");
  m.validateClassIsKindOfClass("PuppetCollectionViewController", "VLViewController");
  const char* mvc = "MessagesViewController";
  m.validateClassHasInstanceVariable(mvc, "_confirmSendingMessageButton", "VLButton");
  m.validateClassHasInstanceVariable(mvc, "_cancelSendingMessageButton", "InsetBackgroundVLButton");
  m.validateClassHasInstanceVariable(mvc, "_replayMessageButton", "ImageLabelButton");
  m.validateClassHasInstanceVariable(mvc, "_editButton", "InsetBackgroundVLButton");
  m.validateClassHasInstanceVariable(mvc, "_recordButton", "RecordButton");
  m.validateClassHasInstanceVariable(mvc, "_recording", "BOOL");
  m.validateClassHasInstanceVariable(mvc, "_puppetView", "ZKVRecordView");
  m.validateClassHasInstanceVariable(mvc, "_puppetCollectionViewController", "PuppetCollectionViewController");
  m.validateClassHasInstanceVariable(mvc, "_userInfoView", "ZKVUserInfoView");
  // The angle brackets are part of the declared type: the variable is typed by a protocol, not by
  // a class.
  m.validateClassHasInstanceVariable(mvc, "_avatarListController", "<ZKVRecordingCarouselController>");
  m.validateClassHasInstanceVariable(mvc, "_avatarDataSource", "ZKVAvatarRecordDataSource");
  m.validateClassHasInstanceVariable(mvc, "_recordingDisplayView", "RecordingTimeDisplayView");
  m.validateClassHasInstanceVariable(mvc, "_VLState", "uint64");
  m.validateClassHasInstanceVariable(mvc, "_arSessionState", "uint64");
  m.validateClassHasInstanceMethod("ZKVPuppetView", "mute", {"bool", nullptr});
  m.validateClassHasInstanceMethod("ZKVPuppetView", "faceIsTracked", {"bool", nullptr});
  // Checked on the superclass, which is where the tests' host also declares it; the messages
  // controller inherits it.
  m.validateClassHasInstanceMethod("XQMessagesAppViewController", "presentationStyle", {"uint64", nullptr});
  m.validateClassHasInstanceMethod(mvc, "displaysLaunchScreen", {"bool", nullptr});
  for (const char* method : {"liveCell", "addItemView", "collectionView", "recordListItems", "displayedRecord"})
    m.validateClassHasInstanceMethod("ZKVMultiAvatarController", method, {"object", nullptr});
  m.validateClassHasInstanceMethod("ZKVAvatarListCell", "avatar", {"object", nullptr});
  m.validateClassHasInstanceMethod("ZKVAvatarListCell", "avtView", {"object", nullptr});
  m.validateClassHasInstanceMethod("ZKVUserInfoView", "text", {"object", nullptr});
  m.validateClassHasInstanceMethod("RecordingTimeDisplayView", "timerLabel", {"object", nullptr});
  m.validateClassHasInstanceMethod("ZKVAvatarPuppetRecord", "puppetName", {"object", nullptr});
  m.validateClassHasInstanceMethod("ZKVAvatarRecord", "avatarData", {"object", nullptr});
  m.validateProtocolHasRequiredInstanceMethod("ZKVAvatarRecord", "isEditable");
  m.validateClassHasInstanceMethod("PuppetCollectionViewController", "selectedRecord", {"object", nullptr});
  m.validateClassHasInstanceMethod(mvc, "handleRecordTap:", {"void", "object", nullptr});
  m.validateClassHasInstanceMethod(mvc, "viewDidLoad", {"void", nullptr});
  m.validateClassHasInstanceMethod(mvc, "updateUIState:animated:", {"void", "uint64", "bool", nullptr});
  m.validateClassHasInstanceMethod(mvc, "observeValueForKeyPath:ofObject:change:context:",
                                   {"void", "object", "object", "object", "pointer", nullptr});
  m.validateClassHasInstanceMethod(mvc, "handleSceneShortPress:", {"void", "object", nullptr});
  m.validateClassHasInstanceMethod(mvc, "recordingDidFinish:", {"void", "bool", nullptr});
  m.validateClassHasInstanceMethod(mvc, "showUserInfoLabelWithText:", {"void", "object", nullptr});
  m.validateClassHasInstanceMethod(mvc, "hideUserInfoLabelWithDuration:", {"void", "double", nullptr});
  m.validateClassHasInstanceMethod(mvc, "handleResumeTrackingTap:", {"void", "object", nullptr});
  m.validateClassHasInstanceMethod(mvc, "willTransitionToPresentationStyle:", {"void", "uint64", nullptr});
  m.validateClassHasInstanceMethod(mvc, "dismissAvatarUIControllerAnimated:", {"void", "bool", nullptr});
  m.validateClassHasInstanceMethod(mvc, "dismissLaunchScreenIfNecessaryForPresentationStyle:controller:",
                                   {"void", "uint64", "object", nullptr});
  m.validateClassHasInstanceMethod(mvc, "updateEditButtonVisibilityForceHide:", {"void", "bool", nullptr});
  m.validateClassHasInstanceMethod(mvc, "shouldPerformSegueWithIdentifier:sender:", {"bool", "object", "object", nullptr});
  m.validateClassHasInstanceMethod("ZKVAvatarRecordDataSource", "numberOfRecords", {"uint64", nullptr});
  m.validateClassHasInstanceMethod("ZKVMultiAvatarController", "indexPathForItemClosestToCenter", {"object", nullptr});
  m.validateClassHasInstanceMethod("ZKVMultiAvatarController", "loadRecords", {"object", nullptr});
  m.validateClassHasInstanceMethod("ZKVMultiAvatarController", "displayAvatarForRecord:animated:",
                                   {"void", "object", "bool", nullptr});
  m.validateClassHasInstanceMethod("ZKVMultiAvatarController", "scrollToViewAtIndex:animated:",
                                   {"void", "uint64", "bool", nullptr});
}

// Reads _recording at the time of the call, so callers must let the host change the flag first.
void updateRecordButtonLabel(const Value& controller) {
  const Value button = __VLAccessibilityCastAsClass("VLButton", controller.safeValueForKey("_recordButton"));
  button.send("setAccessibilityLabel:",
              avatarface::localized(controller.safeBoolForKey("_recording") ? "button.record.stop" : "button.record.start"));
}

// Takes the style as an argument because a transition announces the new style before the
// controller's own property has changed. Style 1 without the launch screen shows the grid; style
// 0, or style 1 under the launch screen, hides it.
void updateGrid(const Value& controller, uint64_t style) {
  const Value grid = controller.safeValueForKey("_puppetCollectionViewController").safeValueForKey("view");
  grid.send("setAccessibilityElementsHidden:",
            style != avatarface::kExpandedPresentationStyle || controller.safeBoolForKey("displaysLaunchScreen"));
}

// The timer label answers its current text as clock time.
void labelTimer(const Value& controller) {
  const Value timer = __VLAccessibilityCastAsClass("VLLabel", controller.safeValueForKeyPath("_recordingDisplayView.timerLabel"));
  // Covers a missing timer view as well as a timerLabel that is not a label.
  if (timer.isNil()) return;
  // The label holds this block, so a strong capture would keep the label alive through itself. The
  // block runs when the label is asked for, so a ticking timer needs no updates from here.
  timer.send("_setAccessibilityLabelBlock:", makeBlock([weak = WeakRef(timer.object())](const Args&) -> Value {
               // If the label has gone, the text read from nil is nil and the block answers nil.
               const Value label = Value(weak.lock());
               const Value text = label.safeStringForKey("text");
               if (text.isNil()) return {};
               auto spoken = AXAttributedString::make(*text.string());
               // Marks the text as a time, so that "0:07" is spoken as a duration on a clock and
               // not as loose digits.
               spoken->setAttribute(VLAccessibilityTokenClockTime, true);
               return Value(spoken);
             }));
}

// Can be run again at any time: labels and visibility are set afresh, while the carousel made by
// the first run is kept together with its index.
void loadInformation(const Value& controller) {
  updateRecordButtonLabel(controller);
  const Value record = __VLAccessibilityCastAsClass("VLButton", controller.safeValueForKey("_recordButton"));
  // Replaces the button's traits as a whole instead of adding to them.
  record.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitStartsMediaSession);
  record.send("setAccessibilityHint:", avatarface::localized("button.record.hint"));
  const std::pair<const char*, const char*> buttons[] = {{"_confirmSendingMessageButton", "button.send"},
                                                         {"_cancelSendingMessageButton", "button.cancel"},
                                                         {"_replayMessageButton", "button.replay"},
                                                         {"_editButton", "button.edit"}};
  for (const auto& [variable, key] : buttons)
    controller.safeValueForKey(variable).send("setAccessibilityLabel:", avatarface::localized(key));
  labelTimer(controller);
  // No transition is under way in this call, so the controller's current style is the right one to
  // apply.
  updateGrid(controller, controller.safeUnsignedIntegerForKey("presentationStyle"));

  const Value list = controller.safeValueForKey("_avatarListController");
  const Value view = list.safeVLViewForKey("view");
  list.send("_accessibilityLoadAccessibilityInformation");
  // Notes the live cell at load, so that the first tracking report about it is already spoken.
  // Without this, faceTrackingChanged would spend that report on noting the cell.
  __VLAccessibilitySetAssociatedObject(
      controller, &kLiveCellKey,
      __VLAccessibilityCastAsClass("VLCollectionViewCell", list.safeValueForKeyPath("multiAvatarController.liveCell")));
  // Without a view there is no container for the carousel. The live cell has been noted by then,
  // so tracking speech still works.
  if (view.isNil()) return;
  Value carousel = __VLAccessibilityGetAssociatedObject(controller, &kAvatarCarouselKey);
  // A second load reuses the element; a new one would lose the user's position and change the
  // identity of the focused element.
  if (carousel.isNil()) {
    carousel = alloc("AX_AvatarCarousel").send("initWithMessagesController:accessibilityContainer:", controller, view);
    // The element refers back to the controller weakly, so storing it on the controller makes no
    // cycle.
    __VLAccessibilitySetAssociatedObject(controller, &kAvatarCarouselKey, carousel);
  }
  // The list view offers the carousel in place of its own cells. If the element could not be made,
  // the array is empty instead of holding a nil.
  view.send("setAccessibilityElements:", carousel.isNil() ? makeArray() : makeArray({carousel}));
}

// Face tracking is spoken for the live avatar only; the first report after
// the live avatar changes just notes the new cell.
void faceTrackingChanged(const Value& controller) {
  // The cast turns anything but a collection view cell into nil, which the test below treats as no
  // live avatar.
  const Value live = __VLAccessibilityCastAsClass(
      "VLCollectionViewCell", controller.safeValueForKeyPath("_avatarListController.multiAvatarController.liveCell"));
  // Nil is ruled out first; otherwise a missing live cell would match a stored nil and be spoken.
  if (!live.isNil() && live == __VLAccessibilityGetAssociatedObject(controller, &kLiveCellKey)) {
    // The state is read from the puppet view and not from the change dictionary, so the speech
    // gives the state at this moment.
    vl::VLAccessibilitySpeak(avatarface::localized(controller.safeValueForKey("_puppetView").safeBoolForKey("faceIsTracked")
                                                       ? "face.tracking.enabled"
                                                       : "face.tracking.disabled"));
    return;
  }
  // Also stores nil when there is no live cell. The next real cell then differs from the stored
  // value and is noted silently before its reports are spoken.
  __VLAccessibilitySetAssociatedObject(controller, &kLiveCellKey, live);
}

AX_PLUGIN_CLASSES(registerMessagesViewController) {
  SafeCategoryBuilder("MessagesViewControllerAccessibility", "MessagesViewController")
      .validations(checks)
      .method("_accessibilityLoadAccessibilityInformation", "void()",
              [](Call& c) -> Value {
                c.super();
                loadInformation(c.self());
                return {};
              })
      .method("viewDidLoad", "void()",
              [](Call& c) -> Value {
                // The host sets up its views first; the load then reads the buttons and the list
                // from them.
                c.super();
                c.self().send("_accessibilityLoadAccessibilityInformation");
                return {};
              })
      .method("_accessibilityUpdateRecordButtonLabel", "void()",
              [](Call& c) -> Value {
                updateRecordButtonLabel(c.self());
                return {};
              })
      .method("handleRecordTap:", "void(object)",
              [](Call& c) -> Value {
                // The host changes _recording in its own handler, so the label is worked out
                // afterwards. The other order would leave "Record" on a button that now stops the
                // recording.
                c.super();
                c.self().send("_accessibilityUpdateRecordButtonLabel");
                return {};
              })
      .method("recordingDidFinish:", "void(bool)",
              [](Call& c) -> Value {
                // Same order as for a tap: the host clears the recording flag before the label is
                // read.
                c.super();
                c.self().send("_accessibilityUpdateRecordButtonLabel");
                return {};
              })
      .method("_accessibilityUpdateCollectionViewAccessibilityForPresentationStyle:", "void(uint64)",
              [](Call& c) -> Value {
                updateGrid(c.self(), c.arg(0).unsignedValue());
                return {};
              })
      .method("willTransitionToPresentationStyle:", "void(uint64)",
              [](Call& c) -> Value {
                c.super();
                // Passes on the style being moved to, since the property may still hold the old
                // one.
                c.self().send("_accessibilityUpdateCollectionViewAccessibilityForPresentationStyle:", c.arg(0));
                return {};
              })
      .method("dismissLaunchScreenIfNecessaryForPresentationStyle:controller:", "void(uint64, object)",
              [](Call& c) -> Value {
                // The host takes down the launch screen here. updateGrid reads
                // displaysLaunchScreen, so running it earlier would keep the grid hidden.
                c.super();
                c.self().send("_accessibilityUpdateCollectionViewAccessibilityForPresentationStyle:", c.arg(0));
                return {};
              })
      .method("shouldPerformSegueWithIdentifier:sender:", "bool(object, object)",
              [](Call& c) -> Value {
                // No new style is given here, so the current one is used. If a transition to style
                // 0 was announced but the property still reads 1, this brings the hidden grid
                // back.
                c.self().send("_accessibilityUpdateCollectionViewAccessibilityForPresentationStyle:",
                              c.self().safeUnsignedIntegerForKey("presentationStyle"));
                // The host's answer is returned unchanged.
                return c.super();
              })
      .method("updateEditButtonVisibilityForceHide:", "void(bool)",
              [](Call& c) -> Value {
                c.super();
                // The edit button may have appeared or gone. The nil argument names no element
                // that focus should move to.
                vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
                return {};
              })
      .method("observeValueForKeyPath:ofObject:change:context:", "void(object, object, object, pointer)",
              [](Call& c) -> Value {
                // The type is tested first because the string is dereferenced next. Other key
                // paths are not looked at.
                if (c.arg(0).isString() && *c.arg(0).string() == "faceIsTracked") faceTrackingChanged(c.self());
                // Reached for any key path, so the host's own observing is not cut off.
                c.super();
                return {};
              })
      .method("showUserInfoLabelWithText:", "void(object)",
              [](Call& c) -> Value {
                c.super();
                const Value& text = c.arg(0);
                // Compared after the host has run, so a repeated text still updates the banner and
                // only the speech is skipped.
                if (text == __VLAccessibilityGetAssociatedObject(c.self(), &kLastUserInfoStringKey)) return {};
                // Stored before the test for empty text, so an empty banner also counts as a
                // change: "A", then "", then "A" speaks "A" twice.
                __VLAccessibilitySetAssociatedObject(c.self(), &kLastUserInfoStringKey, text);
                if (!plainText(text).empty()) vl::VLAccessibilitySpeakOrQueueIfNeeded(text);
                return {};
              })
      .method("hideUserInfoLabelWithDuration:", "void(double)", [](Call& c) -> Value {
        c.super();
        // Forgets the text, so the same message is spoken again when the banner returns.
        __VLAccessibilitySetAssociatedObject(c.self(), &kLastUserInfoStringKey, Value());
        return {};
      });
}

}  // namespace
