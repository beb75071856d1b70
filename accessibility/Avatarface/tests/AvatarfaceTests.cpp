/*
 * Runs the bundle against a small imitation of the host app. The fixture defines host classes by
 * name, loads the bundle on top of them and builds a controller whose carousel and grid share the
 * same records. Tests then send the host's own messages and read back labels, traits, speech and
 * notifications. The host stubs keep state such as the recording flag and a log of avatar calls,
 * so a test can tell whether an override reached the host and in which order.
 */
#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Strings.h"

#include <string>
#include <vector>

namespace {

using namespace ax;

// The avatar messages app: the messages controller with its buttons,
// puppet view, banner, timer, avatar list (carousel) and avatar grid; the
// grid's controller and cells; the record button; the splash screen; and the
// outside utility that describes avatar records.
class AvatarfaceTest : public testkit::PluginTest {
 protected:
  // The host classes must exist before the bundle loads, because its validations and categories
  // look them up by name.
  void SetUp() override {
    defineHost();
    loadBundle("Avatarface");
  }

  // Supplies the classes, variables and methods that the bundle's validations name. A member added
  // to those validations has to be added here too, or the count of expected failures no longer
  // holds.
  static void defineHost() {
    for (const char* cls : {"ZKVAvatar", "ZKVAvatarface", "ZKVMirrorkin"}) ClassBuilder(cls, "QNObject");
    // The requirement is entered on the protocol itself, because the bundle validates isEditable
    // there and not on a class.
    Runtime::current().defineProtocol("ZKVAvatarRecord").required.push_back("isEditable");
    ClassBuilder("ZKVAvatarRecord").property("avatarData", "object").property("name", "object").protocol("ZKVAvatarRecord")
        .method("isEditable", "bool()", [](Call&) -> Value { return true; });
    ClassBuilder("ZKVAvatarPuppetRecord", "ZKVAvatarRecord").property("puppetName", "object");
    ClassBuilder("ZKVAvatarListCell", "VLCollectionViewCell").property("avatar", "object").property("avtView", "object");
    ClassBuilder("ZKVPuppetView", "VLView").property("mute", "bool").property("faceIsTracked", "bool");
    // The controller's _puppetView has this type and gets faceIsTracked from the parent class,
    // which is the one the bundle validates.
    ClassBuilder("ZKVRecordView", "ZKVPuppetView");
    ClassBuilder("ZKVUserInfoView", "VLView").property("text", "object");
    ClassBuilder("RecordingTimeDisplayView", "VLView").property("timerLabel", "VLLabel");
    ClassBuilder("InsetBackgroundVLButton", "VLButton");
    ClassBuilder("ImageLabelButton", "VLButton");
    ClassBuilder("RecordButton", "VLButton");
    ClassBuilder("ZKVAvatarRecordDataSource")
        .property("records", "object")
        .method("numberOfRecords", "uint64()", [](Call& c) -> Value { return uint64_t(arrayItems(c.self().send("records")).size()); })
        .method("recordAtIndex:", "object(uint64)", [](Call& c) -> Value {
          const auto records = arrayItems(c.self().send("records"));
          // Throws past the end, so the grid's guarded lookup can be tested: index 8 with three
          // records ends here.
          if (c.arg(0).unsignedValue() >= records.size()) throw Exception("index beyond bounds");
          return records[c.arg(0).unsignedValue()];
        });
    // Besides the members the bundle validates, this stub has controls for the tests: centreRow
    // sets the starting item, failing makes loadRecords throw, and calls logs the moves.
    ClassBuilder("ZKVMultiAvatarController")
        .property("liveCell", "object")
        .property("addItemView", "object")
        .property("collectionView", "object")
        .property("recordListItems", "object")
        .property("displayedRecord", "object")
        .property("records", "object")
        .property("centreRow", "int64")
        .property("failing", "bool")
        .property("calls", "object")
        .method("indexPathForItemClosestToCenter", "object()",
                [](Call& c) -> Value {
                  // Puts the chosen row in section 0; the carousel takes its first index from that
                  // row.
                  return AXSafeClassFromString("QNIndexPath")
                      .send("indexPathForItem:inSection:", c.self().send("centreRow"), int64_t{0});
                })
        .method("loadRecords", "object()",
                [](Call& c) -> Value {
                  // Raised on request, to show that a failure in the host leaves the carousel
                  // where it was.
                  if (c.self().send("failing").boolValue()) throw Exception("records unavailable");
                  return c.self().send("records");
                })
        .method("displayAvatarForRecord:animated:", "void(object, bool)",
                [](Call& c) -> Value {
                  // Updates the displayed record as well as the log, so the carousel's value
                  // follows a move.
                  c.self().send("setDisplayedRecord:", c.arg(0));
                  // The suffix appears only for an animated call, so an expected "display Fox"
                  // also proves that no animation was asked for.
                  c.self().send("calls").send("addObject:", "display " + c.arg(0).send("name").stringOr() +
                                                                (c.arg(1).boolValue() ? " animated" : ""));
                  return {};
                })
        .method("scrollToViewAtIndex:animated:", "void(uint64, bool)", [](Call& c) -> Value {
          // Logs the index and the animation flag, so a move to the add position reads "scroll 0
          // animated".
          c.self().send("calls").send("addObject:", "scroll " + std::to_string(c.arg(0).unsignedValue()) +
                                                        (c.arg(1).boolValue() ? " animated" : ""));
          return {};
        });
    ClassBuilder("ZKVAvatarListController", "VLViewController").property("multiAvatarController", "ZKVMultiAvatarController");
    // Does nothing itself, so any trait seen after the call was set by the bundle.
    ClassBuilder("PuppetCollectionViewCell", "VLCollectionViewCell").method("displaySelection:", "void(bool)", [](Call&) -> Value {
      return {};
    });
    ClassBuilder("PuppetCollectionViewController", "VLViewController")
        .variable("_puppetCollectionView", "VLCollectionView")
        .property("selectedRecord", "object")
        .property("avatarDataSource", "ZKVAvatarRecordDataSource")
        .method("numberOfPrecedingCells", "int64()", [](Call&) -> Value { return int64_t{1}; })
        .method("recordIndexForIndexPath:", "int64(object)", [](Call& c) -> Value { return c.arg(0).send("row").integerValue() - 1; })
        .method("collectionView:cellForItemAtIndexPath:", "object(object, object)",
                [](Call&) -> Value { return vl::makeView("PuppetCollectionViewCell", {}); });
    // Declared on the parent class, as the validations expect, and settable so that a test can
    // switch to the expanded style.
    ClassBuilder("XQMessagesAppViewController", "VLViewController").property("presentationStyle", "uint64");
    ClassBuilder("MessagesViewController", "XQMessagesAppViewController")
        .variable("_confirmSendingMessageButton", "VLButton")
        .variable("_cancelSendingMessageButton", "InsetBackgroundVLButton")
        .variable("_replayMessageButton", "ImageLabelButton")
        .variable("_editButton", "InsetBackgroundVLButton")
        .variable("_recordButton", "RecordButton")
        .variable("_recording", "BOOL")
        .variable("_puppetView", "ZKVRecordView")
        .variable("_puppetCollectionViewController", "PuppetCollectionViewController")
        .variable("_userInfoView", "ZKVUserInfoView")
        .variable("_avatarListController", "<ZKVRecordingCarouselController>")
        .variable("_avatarDataSource", "ZKVAvatarRecordDataSource")
        .variable("_recordingDisplayView", "RecordingTimeDisplayView")
        .variable("_VLState", "uint64")
        .variable("_arSessionState", "uint64")
        .property("displaysLaunchScreen", "bool")
        .method("handleRecordTap:", "void(object)",
                [](Call& c) -> Value {
                  // Flips the flag, so a label worked out before this call would show the old
                  // state.
                  c.selfObject()->setVariable("_recording", !c.self().safeBoolForKey("_recording"));
                  return {};
                })
        .method("recordingDidFinish:", "void(bool)",
                [](Call& c) -> Value {
                  c.selfObject()->setVariable("_recording", false);
                  return {};
                })
        .method("updateUIState:animated:", "void(uint64, bool)", [](Call&) -> Value { return {}; })
        .method("observeValueForKeyPath:ofObject:change:context:", "void(object, object, object, pointer)",
                [](Call& c) -> Value {
                  // Counts the calls that reach the host, which shows whether the override passes
                  // on each report.
                  c.self().send("setObservedCount:", c.self().send("observedCount").integerValue() + 1);
                  return {};
                })
        .property("observedCount", "int64")
        .method("handleSceneShortPress:", "void(object)", [](Call&) -> Value { return {}; })
        .method("showUserInfoLabelWithText:", "void(object)",
                [](Call& c) -> Value {
                  const Value banner = c.selfObject()->variable("_userInfoView");
                  banner.send("setText:", c.arg(0));
                  // Makes the banner visible, which is the condition for the carousel to include
                  // its text.
                  banner.send("setAlpha:", 1.0);
                  return {};
                })
        .method("hideUserInfoLabelWithDuration:", "void(double)",
                [](Call& c) -> Value {
                  // Lowers only the alpha and leaves the text in place, so a value that ignored
                  // alpha would still contain the message.
                  c.selfObject()->variable("_userInfoView").send("setAlpha:", 0.0);
                  return {};
                })
        .method("handleResumeTrackingTap:", "void(object)", [](Call&) -> Value { return {}; })
        .method("willTransitionToPresentationStyle:", "void(uint64)", [](Call&) -> Value { return {}; })
        .method("dismissAvatarUIControllerAnimated:", "void(bool)", [](Call&) -> Value { return {}; })
        .method("dismissLaunchScreenIfNecessaryForPresentationStyle:controller:", "void(uint64, object)",
                [](Call& c) -> Value {
                  // Clears the flag inside the host call, so the grid shows only if the bundle
                  // updates it afterwards.
                  c.self().send("setDisplaysLaunchScreen:", false);
                  return {};
                })
        .method("updateEditButtonVisibilityForceHide:", "void(bool)", [](Call&) -> Value { return {}; })
        .method("shouldPerformSegueWithIdentifier:sender:", "bool(object, object)", [](Call&) -> Value { return true; });
    ClassBuilder("LaunchViewController", "VLViewController")
        .property("videoController", "object")
        .property("bottomVideoController", "object");
    ClassBuilder("AXUIAvatarUtilities").classMethod("descriptionForAvatarWithRecord:includeVideoPrefix:", "object(object, bool)",
                                                    [](Call& c) -> Value {
                                                      // A wrong flag from the bundle would put this text
                                                      // into the labels and fail the comparisons.
                                                      if (c.arg(1).boolValue()) return "video prefix";
                                                      // Gives nil a text of its own, so a test can tell
                                                      // that the utility was asked about a missing record.
                                                      return c.arg(0).isNil() ? Value("no avatar") : c.arg(0).send("name");
                                                    });
  }

  static Value record(const char* name) {
    Value r = make("ZKVAvatarRecord");
    r.send("setName:", name);
    return r;
  }

  // A controller with three avatar records, its list centred on the add
  // position, and the grid; not yet loaded.
  Value controller() {
    // The same records go to the carousel's controller and to the grid's data source, so both name
    // the avatars alike.
    Value records = makeArray({record("Fox"), record("Owl"), record("Cat")});
    Value avatars = make("ZKVMultiAvatarController");
    avatars.send("setRecords:", records);
    // The log has to be mutable because the stub methods append to it.
    avatars.send("setCalls:", makeMutableArray());
    avatars.send("setLiveCell:", vl::makeView("ZKVAvatarListCell", {}));
    Value list = make("ZKVAvatarListController");
    list.send("setMultiAvatarController:", avatars);
    // A frame other than zero, so the carousel's frame can be shown to come from this view.
    list.send("view").send("setFrame:", makeRect(0, 300, 375, 120));
    Value source = make("ZKVAvatarRecordDataSource");
    source.send("setRecords:", records);
    Value grid = make("PuppetCollectionViewController");
    grid.send("setAvatarDataSource:", source);
    Value timer = make("RecordingTimeDisplayView");
    timer.send("setTimerLabel:", vl::makeView("VLLabel", {}));
    // Session state 2 is one without a hint, so a test that wants a hint must set the state
    // itself.
    Value c = hostObject("MessagesViewController",
                         {{"_confirmSendingMessageButton", vl::makeView("VLButton", {})},
                          {"_cancelSendingMessageButton", vl::makeView("InsetBackgroundVLButton", {})},
                          {"_replayMessageButton", vl::makeView("ImageLabelButton", {})},
                          {"_editButton", vl::makeView("InsetBackgroundVLButton", {})},
                          {"_recordButton", vl::makeView("RecordButton", {})},
                          {"_recording", false},
                          {"_puppetView", vl::makeView("ZKVRecordView", {})},
                          {"_puppetCollectionViewController", grid},
                          {"_userInfoView", vl::makeView("ZKVUserInfoView", {})},
                          {"_avatarListController", list},
                          {"_avatarDataSource", source},
                          {"_recordingDisplayView", timer},
                          {"_VLState", uint64_t{0}},
                          {"_arSessionState", uint64_t{2}}});
    return c;
  }

  // Gives nil unless the list view has exactly one element, so a missing or doubled carousel fails
  // the callers' nil check.
  static Value carouselOf(const Value& c) {
    const auto elements = arrayItems(c.safeValueForKey("_avatarListController").send("view").send("accessibilityElements"));
    return elements.size() == 1 ? elements[0] : Value();
  }

  static Value avatarsOf(const Value& c) { return c.safeValueForKeyPath("_avatarListController.multiAvatarController"); }
  static std::vector<Value> callsOf(const Value& c) { return arrayItems(avatarsOf(c).send("calls")); }
};

// Checks the registration: one validation pass, the installed categories in order and no repeat on
// a second start.
TEST_F(AvatarfaceTest, TheGlueRunsOnceAndAnswersNoFurtherBundles) {
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Avatarface AX");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Avatarface");
  EXPECT_EQ(manager().passes()[0].installed,
            (std::vector<std::string>{"MessagesViewControllerAccessibility", "PuppetCollectionViewControllerAccessibility",
                                      "PuppetCollectionViewCellAccessibility", "RecordButtonAccessibility",
                                      "LaunchViewControllerAccessibility"}));
  // The toolkit's control answers its enabled state as isEnabled.
  ASSERT_EQ(manager().failures().size(), 1u);
  // The single expected failure is the record button's check of enabled on VLControl.
  EXPECT_NE(manager().failures()[0].check.find("VLControl"), std::string::npos);
  const Value glue = AXSafeClassFromString("AXKelpwingGlue");
  // Loading the bundle has already run the initializer, so this second call must leave the count
  // at 1.
  glue.send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
  // The method must exist and answer nil; checking only for nil would also pass if the method were
  // missing.
  ASSERT_TRUE(glue.respondsToSelector("accessibilityBundles"));
  EXPECT_TRUE(glue.send("accessibilityBundles").isNil());
}

TEST_F(AvatarfaceTest, LoadingLabelsTheButtonsTimerAndPutsOneCarouselInTheList) {
  Value c = controller();
  c.send("viewDidLoad");
  EXPECT_EQ(plainText(c.safeValueForKey("_confirmSendingMessageButton").send("accessibilityLabel")), "Send");
  EXPECT_EQ(plainText(c.safeValueForKey("_cancelSendingMessageButton").send("accessibilityLabel")), "Delete");
  EXPECT_EQ(plainText(c.safeValueForKey("_replayMessageButton").send("accessibilityLabel")), "Replay");
  EXPECT_EQ(plainText(c.safeValueForKey("_editButton").send("accessibilityLabel")), "Edit");
  const Value recordButton = c.safeValueForKey("_recordButton");
  EXPECT_EQ(plainText(recordButton.send("accessibilityLabel")), "Record");
  // Compared as a whole and not by mask, because the bundle sets exactly these two bits.
  EXPECT_EQ(recordButton.send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitStartsMediaSession);
  EXPECT_EQ(plainText(recordButton.send("accessibilityHint")), "Records your avatar with your voice");
  // The stub flips _recording from false to true, so the label must now offer to stop.
  c.send("handleRecordTap:", Value());
  EXPECT_EQ(plainText(recordButton.send("accessibilityLabel")), "Stop recording");
  c.send("recordingDidFinish:", true);
  EXPECT_EQ(plainText(recordButton.send("accessibilityLabel")), "Record");

  // The timer reads its current text as clock time.
  const Value timer = c.safeValueForKeyPath("_recordingDisplayView.timerLabel");
  // Set after loading, so the result shows that the label is worked out when asked for.
  timer.send("setText:", "0:07");
  auto spoken = timer.send("accessibilityLabel").as<AXAttributedString>();
  // Stops the test before the pointer is used if the label is not an attributed string.
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->string(), "0:07");
  EXPECT_TRUE(spoken->attributeForWholeString(VLAccessibilityTokenClockTime).boolValue());

  // One carousel, made once, the list view's only element.
  const Value carousel = carouselOf(c);
  ASSERT_FALSE(carousel.isNil());
  EXPECT_EQ(testkit::dumpElementTree(c.safeValueForKey("_avatarListController").send("view")),
            "VLView container\n"
            "  AX_AvatarCarousel \"Avatars\" value=\"Add avatar\" traits=adjustable frame={0, 0, 0, 0}\n");
  // The frame in container space is checked apart from the tree dump and equals the frame that the
  // fixture gave the list view.
  EXPECT_EQ(carousel.send("accessibilityFrameInContainerSpace").rectValue(), makeRect(0, 300, 375, 120));
  EXPECT_TRUE(carousel.send("_accessibilitySupportsActivateAction").boolValue());
  // Loads a second time; the next line expects the same element and not an equal new one.
  c.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(carouselOf(c), carousel);
  // The carousel does not keep its controller alive.
  EXPECT_EQ(carousel.send("messagesController"), c);
  // Drops the test's reference to the controller while the carousel stays alive in a local
  // variable.
  c = Value();
  EXPECT_TRUE(carousel.send("messagesController").isNil());
  // The index is stored on the carousel and is still 0, so the value needs no controller.
  EXPECT_EQ(plainText(carousel.send("accessibilityValue")), "Add avatar");
}

// Walks from the add position to the last record and back, with a refused move at either end.
TEST_F(AvatarfaceTest, TheCarouselMovesOneRecordAtATimeWithoutWrapping) {
  Value c = controller();
  c.send("viewDidLoad");
  Value carousel = carouselOf(c);
  ASSERT_FALSE(carousel.isNil());
  struct Step {
    const char* action;  // "inc", "dec" or a scroll direction
    int64_t direction;
    bool moved;
    int64_t index;
    const char* value;
    const char* call;  // the avatar controller's call, or none
  };
  // Each step starts where the one before it ended. Scroll direction 2 goes forward and 1 back; 3
  // is neither and is left to the superclass, which answers false. The step after "Cat" asks for
  // position 4 of three records, so it stays at 3 without a call to the host.
  const std::vector<Step> steps = {
      {"dec", 0, false, 0, "Add avatar", nullptr},
      {"inc", 0, true, 1, "Fox", "display Fox"},
      {"scroll", 2, true, 2, "Owl", "display Owl"},
      {"inc", 0, true, 3, "Cat", "display Cat"},
      {"inc", 0, false, 3, "Cat", nullptr},
      {"scroll", 3, false, 3, "Cat", nullptr},
      {"scroll", 1, true, 2, "Owl", "display Owl"},
      {"dec", 0, true, 1, "Fox", "display Fox"},
      {"dec", 0, true, 0, "Add avatar", "scroll 0 animated"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.action) + " to " + std::to_string(s.index));
    // Taken before the action, so a refused move can be shown to have made no call.
    const size_t calls = callsOf(c).size();
    const std::string action = s.action;
    // Only the scroll action returns an answer; increments and decrements are judged by the index
    // and the log.
    if (action == "scroll") {
      EXPECT_EQ(carousel.send("accessibilityScroll:", s.direction).boolValue(), s.moved);
    } else {
      carousel.send(action == "inc" ? "accessibilityIncrement" : "accessibilityDecrement");
    }
    EXPECT_EQ(carousel.send("_axCurrentIndex").integerValue(), s.index);
    EXPECT_EQ(plainText(carousel.send("accessibilityValue")), s.value);
    const auto after = callsOf(c);
    // Must stop the test on a mismatch, because the last log entry is read just below.
    ASSERT_EQ(after.size(), calls + (s.call ? 1 : 0));
    if (s.call) {
      EXPECT_EQ(after.back().stringOr(), s.call);
    }
  }
  // A host failure while loading records: no move, the index stays.
  avatarsOf(c).send("setFailing:", true);
  // The walk ended at 0, so a forward move needs loadRecords, which now throws. The guarded block
  // ends before the index is written.
  EXPECT_FALSE(carousel.send("_accessibilityScrollCarousel:", true).boolValue());
  EXPECT_EQ(carousel.send("_axCurrentIndex").integerValue(), 0);
}

TEST_F(AvatarfaceTest, TheCarouselReadsStateHintBannerAndTheGridsRecordWhenExpanded) {
  Value c = controller();
  // Must be set before viewDidLoad, because the centre row is read once, when the carousel is
  // made.
  avatarsOf(c).send("setCentreRow:", int64_t{2});
  c.send("viewDidLoad");
  Value carousel = carouselOf(c);
  EXPECT_EQ(carousel.send("_axCurrentIndex").integerValue(), 2);
  // Loading takes over the index but displays nothing, so the test sets the record that belongs to
  // position 2.
  avatarsOf(c).send("setDisplayedRecord:", record("Owl"));
  EXPECT_EQ(plainText(carousel.send("accessibilityValue")), "Owl");

  // The banner counts while it is visible.
  c.send("showUserInfoLabelWithText:", "Move closer");
  EXPECT_EQ(plainText(carousel.send("accessibilityValue")), "Owl, Move closer");
  // The stub ignores the duration and hides the banner at once, so the value can be read straight
  // away.
  c.send("hideUserInfoLabelWithDuration:", 0.3);
  EXPECT_EQ(plainText(carousel.send("accessibilityValue")), "Owl");

  // Expanded: the grid's selected record, not adjustable.
  c.safeValueForKey("_puppetCollectionViewController").send("setSelectedRecord:", record("Cat"));
  // The index is still 2, so the value gets past the add position and shows which source is read.
  // The displayed record is still "Owl", so "Cat" can only come from the grid.
  c.send("setPresentationStyle:", uint64_t{1});
  EXPECT_EQ(plainText(carousel.send("accessibilityValue")), "Cat");
  // Masked, because only the adjustable bit is of interest and other inherited traits may be set.
  EXPECT_EQ(carousel.send("accessibilityTraits").unsignedValue() & vl::VLAccessibilityTraitAdjustable, 0u);

  struct State {
    uint64_t uiState;
    uint64_t sessionState;
    bool element;
    const char* hint;
  };
  // UI states 1 and 4 take the element away, while 0 and 2 keep it. Session states 0 and 4 have a
  // hint, while 2 and 3 have none. The second row shows that the hint does not depend on the
  // element being reachable.
  const std::vector<State> states = {
      {0, 0, true, "Swipe up or down to choose an avatar, then record a message with your face"},
      {1, 4, false, "Face tracking is paused. Double-tap to resume"},
      {4, 2, false, nullptr},
      {2, 3, true, nullptr},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.uiState);
    // The variables are set directly, and no reload follows: the carousel reads both on each call.
    c.object()->setVariable("_VLState", s.uiState);
    c.object()->setVariable("_arSessionState", s.sessionState);
    EXPECT_EQ(carousel.send("isAccessibilityElement").boolValue(), s.element);
    EXPECT_EQ(plainText(carousel.send("accessibilityHint")), s.hint ? s.hint : "");
  }
}

// Covers the two sources of speech, tracking reports and banner texts, and then the layout
// notification.
TEST_F(AvatarfaceTest, FaceTrackingAndBannerTextsAreSpoken) {
  Value c = controller();
  c.send("viewDidLoad");
  const Value puppet = c.safeValueForKey("_puppetView");
  // Sets the flag before reporting, because the bundle reads the state from the puppet view and
  // not from the change.
  auto report = [&](bool tracked) {
    puppet.send("setFaceIsTracked:", tracked);
    c.send("observeValueForKeyPath:ofObject:change:context:", "faceIsTracked", puppet, Value(), Value());
  };
  // Already spoken, because loading noted the live cell.
  report(false);
  report(true);
  avatarsOf(c).send("setLiveCell:", vl::makeView("ZKVAvatarListCell", {}));
  report(false);  // a new live avatar: noted, not spoken
  report(false);
  // Another key path must stay silent but still reach the host.
  c.send("observeValueForKeyPath:ofObject:change:context:", "mute", puppet, Value(), Value());
  avatarsOf(c).send("setLiveCell:", make("QNObject"));  // no cell: nothing stored
  // There is no live cell now, so this report is silent and nil replaces the noted cell.
  report(true);
  avatarsOf(c).send("setLiveCell:", vl::makeView("ZKVAvatarListCell", {}));
  // The new cell differs from the stored nil, so it is noted and not spoken.
  report(true);
  // Of the six tracking reports three are heard: the first two, and the second one after the cell
  // was replaced.
  EXPECT_EQ(events().speech, (std::vector<std::string>{"Face not found", "Face found", "Face not found"}));
  // Six tracking reports and the one for mute make seven, so silent reports were passed on as
  // well.
  EXPECT_EQ(c.send("observedCount").integerValue(), 7);

  events().clear();
  c.send("showUserInfoLabelWithText:", "Move closer");
  // The same text twice in a row is spoken once.
  c.send("showUserInfoLabelWithText:", "Move closer");
  c.send("showUserInfoLabelWithText:", "Too dark");
  // Hiding forgets the text, so "Too dark" is heard again on the next line although it was also
  // the last one shown.
  c.send("hideUserInfoLabelWithDuration:", 0.3);
  c.send("showUserInfoLabelWithText:", "Too dark");
  EXPECT_EQ(events().speech, (std::vector<std::string>{"Move closer", "Too dark", "Too dark"}));

  events().clear();
  c.send("updateEditButtonVisibilityForceHide:", true);
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityLayoutChangedNotification);
  // The notification must not carry an element to move focus to.
  EXPECT_TRUE(events().notifications[0].argument.isNil());
}

// Follows the grid through the launch screen, a transition and a segue, then checks the labels and
// traits of its cells and the record button.
TEST_F(AvatarfaceTest, TheGridIsHiddenUnlessExpandedAndItsCellsAreNamedButtons) {
  Value c = controller();
  c.send("setDisplaysLaunchScreen:", true);
  // The style is already the expanded one, so it is the launch screen alone that hides the grid at
  // first.
  c.send("setPresentationStyle:", uint64_t{1});
  c.send("viewDidLoad");
  const Value grid = c.safeValueForKey("_puppetCollectionViewController");
  auto hidden = [&] { return grid.send("view").send("accessibilityElementsHidden").boolValue(); };
  EXPECT_TRUE(hidden());  // the launch screen shows
  c.send("dismissLaunchScreenIfNecessaryForPresentationStyle:controller:", uint64_t{1}, Value());
  EXPECT_FALSE(hidden());
  // The stub leaves presentationStyle at 1, so the grid can be hidden only by the style passed as
  // the argument.
  c.send("willTransitionToPresentationStyle:", uint64_t{0});
  EXPECT_TRUE(hidden());
  // The segue applies the current style again, which is still 1, and the host's answer true must
  // come through.
  EXPECT_TRUE(c.send("shouldPerformSegueWithIdentifier:sender:", "edit", Value()).boolValue());
  EXPECT_FALSE(hidden());  // the current style is still expanded

  struct Cell {
    int64_t row;
    const char* label;
  };
  // Row 0 is the add cell. Row 1 maps to record 0, "Fox", and row 3 to record 2, "Cat". Row 9 maps
  // to 8, where the data source throws, so the utility is asked about nil.
  for (const Cell& k : std::vector<Cell>{{0, "Add avatar"}, {1, "Fox"}, {3, "Cat"}, {9, "no avatar"}}) {
    SCOPED_TRACE(k.row);
    const Value indexPath = AXSafeClassFromString("QNIndexPath").send("indexPathForItem:inSection:", k.row, int64_t{0});
    const Value cell = grid.send("collectionView:cellForItemAtIndexPath:", Value(), indexPath);
    EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
    EXPECT_EQ(plainText(cell.send("accessibilityLabel")), k.label);
    cell.send("displaySelection:", true);
    // The whole value is compared, so selection must keep the button trait.
    EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(),
              vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitSelected);
    cell.send("displaySelection:", false);
    // Deselecting must take the selected bit away again and leave the plain button.
    EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  }

  const Value recordButton = c.safeValueForKey("_recordButton");
  EXPECT_TRUE(recordButton.send("isAccessibilityElement").boolValue());
  // No reload follows: the button reads its enabled state each time it is asked.
  recordButton.send("setEnabled:", false);
  EXPECT_FALSE(recordButton.send("isAccessibilityElement").boolValue());
}

TEST_F(AvatarfaceTest, TheSplashScreenIsModalWithLabelledVideos) {
  Value launch = make("LaunchViewController");
  launch.send("setVideoController:", make("VLViewController"));
  // An object that is no view controller, to show that the cast skips it without disturbing the
  // other video.
  launch.send("setBottomVideoController:", make("QNObject"));
  // The first read of the view runs viewDidLoad, so both controllers have to be set before this
  // line.
  const Value view = launch.send("view");
  EXPECT_TRUE(view.send("accessibilityViewIsModal").boolValue());
  const Value video = launch.send("videoController").send("view");
  EXPECT_TRUE(video.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(video.send("accessibilityLabel")), "Avatar introduction video");
  // A bottom video controller that is no view controller stays unlabelled.
  launch.send("setBottomVideoController:", make("VLViewController"));
  // The replacement came after loading, so nothing has labelled its view yet.
  EXPECT_TRUE(launch.send("bottomVideoController").send("view").send("accessibilityLabel").isNil());
  // Run by hand, the load step picks up the new controller, and the label appears.
  launch.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_EQ(plainText(launch.send("bottomVideoController").send("view").send("accessibilityLabel")),
            "Avatar examples video");
}

}  // namespace
