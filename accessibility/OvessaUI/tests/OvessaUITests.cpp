/*
 * Checks the OvessaUI accessibility bundle against fake host classes that are built in the
 * runtime. A test first declares the host classes, then loads the bundle, then sends selectors to
 * host instances and compares the answers. The host methods write what they receive into the
 * fixture's calls, modes and tapped, while posted notifications are read through events().
 * Together these show both what the bundle adds and whether the host's own methods still run. The
 * last test declares a single class with another superclass, to see the load checks fail.
 */
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Strings.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.OvessaUI.axbundle";

// The assistant framework's views, its view controller and session, and an
// assistant object answering properties from a dictionary.
class OvessaUITest : public testkit::PluginTest {
 protected:
  // Must run before loadBundle: the first test expects an empty failure list right after loading,
  // so a class, property or variable that the bundle checks for has to be declared here with a
  // matching type. The recording lambdas capture this, so they write into the fixture of the
  // running test.
  void defineHost() {
    ClassBuilder("OvessaUIContentButton", "VLButton");
    ClassBuilder("OvessaUIHelpButton", "VLButton");
    ClassBuilder("OvessaUIAudioRoutePickerButton", "VLButton");
    ClassBuilder("OvessaUISnippetViewController", "VLViewController").property("headerPunchOut", "object");
    ClassBuilder("OvessaUIReusableHeaderView", "VLView")
        .property("titleText", "object")
        .property("snippetViewController", "OvessaUISnippetViewController");
    ClassBuilder("OvessaUIReusableSubtitledHeaderView", "OvessaUIReusableHeaderView").property("subtitleText", "object");
    ClassBuilder("OvessaUIReviewItemCell", "VLTableViewCell")
        .variable("_commentLabel", "VLLabel")
        .variable("_authorLabel", "VLLabel")
        .variable("_ratingView", "VLView");
    ClassBuilder("OvessaUISashItem").property("title", "object").property("isHidden", "bool");
    ClassBuilder("OvessaUISashView", "VLView").property("sashItem", "OvessaUISashItem");
    ClassBuilder("OvessaUISnippetControllerCell", "VLCollectionViewCell");
    // Answers from whatever dictionary was set last, so a test changes the object's properties by
    // replacing the whole dictionary. A key that the dictionary lacks gives nil.
    ClassBuilder("AssistantObject").property("properties", "object").method("propertyForKey:", "object(object)", [](Call& c) -> Value {
      return c.self().send("properties").send("objectForKey:", c.arg(0));
    });
    ClassBuilder("OvessaUIZellViewController").property("zellObject", "AssistantObject");
    ClassBuilder("OvessaUIZellObjectControllerCell", "OvessaUISnippetControllerCell")
        .property("zellViewController", "OvessaUIZellViewController");
    ClassBuilder("JZUIOvessaSession").method("cancelSpeechRequest", "void()", [this](Call&) -> Value {
      calls.push_back("cancelSpeechRequest");
      return {};
    });
    // The property name starts with an underscore, so its setter is spelled set_session:, which is
    // the form the focus-loss test sends.
    ClassBuilder("JZUIOvessaViewController")
        .property("_session", "JZUIOvessaSession")
        .method("stopRequestWithOptions:", "void(object)", [this](Call& c) -> Value {
          // The record says whether the options were nil, so a plain string comparison can tell a
          // nil argument from a real one.
          calls.push_back(c.arg(0).isNil() ? "stopRequestWithOptions:nil" : "stopRequestWithOptions:");
          return {};
        });
    // Middle link of the chain used on focus loss: the status view's delegate is this view, its
    // delegate is the view controller, and the controller holds the session.
    ClassBuilder("JZUIOvessaView", "VLView").property("delegate", "object");
    ClassBuilder("StatusDelegate").method("ovessaStatusViewWasTapped:", "void(object)", [this](Call& c) -> Value {
      tapped = c.arg(0);
      return {};
    });
    // _touchInputView is a bare variable without a setter, so a test has to write it with
    // setVariable. The long initializer uses its frame alone and passes it on to initWithFrame:.
    ClassBuilder("OvessaUIOvessaStatusView", "VLView")
        .variable("_touchInputView", "VLView")
        .property("delegate", "object")
        .method("initWithFrame:screen:textInputEnabled:configuration:", "object(struct ZRRect, object, bool, object)",
                [](Call& c) -> Value { return c.self().send("initWithFrame:", c.arg(0)); })
        .method("setMode:", "void(int64)",
                [this](Call& c) -> Value {
                  // Keeps the modes in the order received, which proves that setMode: still
                  // reaches the host once the bundle is loaded.
                  modes.push_back(c.arg(0).integerValue());
                  return {};
                })
        .method("_accessibilityMediaAnalysisOptions", "uint32()", [](Call&) -> Value { return uint64_t{0xFFFFu}; })
        .method("dealloc", "void()", [this](Call&) -> Value {
          // Shows that the host's own dealloc is still reached after the bundle's work.
          calls.push_back("dealloc");
          return {};
        });
  }

  static Value label(const char* text) {
    Value l = vl::makeView("VLLabel", {});
    l.send("setText:", text);
    return l;
  }

  // Creates the view through the long initializer, because the tests expect the bundle to react to
  // creation itself: one notification is already posted when this returns. Clear events() before
  // counting anything later.
  Value statusView() {
    Value view = make("OvessaUIOvessaStatusView")
                     .send("initWithFrame:screen:textInputEnabled:configuration:", makeRect(0, 0, 80, 80), Value(),
                           false, Value());
    return view;
  }

  // Reads the expected text from the bundle's own OvessaUIAccessibility table, so most
  // expectations follow a change of wording there.
  std::string t(const char* key) { return text(kBundle, key, "OvessaUIAccessibility"); }

  // Names of host calls in the order they arrived. A test clears it between stages, so that a
  // later comparison sees new calls alone.
  std::vector<std::string> calls;
  std::vector<int64_t> modes;
  // The argument of the last tap sent to StatusDelegate; nil until one arrives.
  Value tapped;
};

// Covers the rule that an explicitly set value wins over a derived one, and the traits of a header
// in three stages: no controller, a controller without a punch-out, and a controller with one.
TEST_F(OvessaUITest, ContentButtonsHeadersAndButtons) {
  defineHost();
  loadBundle("OvessaUI");
  ASSERT_TRUE(manager().failures().empty());

  Value button = vl::makeView("OvessaUIContentButton", makeRect(0, 0, 100, 40));
  EXPECT_FALSE(button.send("isAccessibilityElement").boolValue());  // empty title
  // An explicit setting overrides the answer derived from the title: the title is still empty, yet
  // the button becomes an element.
  button.send("setIsAccessibilityElement:", true);
  EXPECT_TRUE(button.send("isAccessibilityElement").boolValue());
  Value titled = vl::makeView("OvessaUIContentButton", makeRect(0, 0, 100, 40));
  titled.send("setTitle:forState:", "Open Maps", uint64_t{0});
  EXPECT_TRUE(titled.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(titled.send("accessibilityLabel")), "Open Maps");
  // The label set here replaces the one derived from the title, although the title remains "Open
  // Maps".
  titled.send("setAccessibilityLabel:", "Maps");
  EXPECT_EQ(plainText(titled.send("accessibilityLabel")), "Maps");

  Value controller = make("OvessaUISnippetViewController");
  // The subtitled class inherits titleText and snippetViewController from
  // OvessaUIReusableHeaderView, so one object exercises both the joined label and the traits that
  // depend on the controller.
  Value header = vl::makeView("OvessaUIReusableSubtitledHeaderView", makeRect(0, 0, 320, 44));
  header.send("setTitleText:", "Weather");
  header.send("setSubtitleText:", "Berlin");
  EXPECT_TRUE(header.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(header.send("accessibilityLabel")), "Weather, Berlin");
  EXPECT_EQ(header.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitHeader);  // no controller
  header.send("setSnippetViewController:", controller);
  EXPECT_EQ(header.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitHeader);
  // A non-nil punch-out adds the button trait to the header trait instead of replacing it. The
  // header was not touched in between, so the traits must be worked out on request and not stored
  // when the controller is set.
  controller.send("setHeaderPunchOut:", "punch-out");
  EXPECT_EQ(header.send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitHeader | vl::VLAccessibilityTraitButton);

  Value help = vl::makeView("OvessaUIHelpButton", {});
  EXPECT_TRUE(help.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(help.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  EXPECT_EQ(plainText(help.send("accessibilityLabel")), t("assistant.help.label"));
  // Pins the table text to a literal. The comparison above would also hold if both lookups failed
  // and gave back the same key.
  EXPECT_EQ(t("assistant.help.label"), "Help");
  Value route = vl::makeView("OvessaUIAudioRoutePickerButton", {});
  EXPECT_TRUE(route.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(route.send("accessibilityLabel")), "Audio route");
}

TEST_F(OvessaUITest, ReviewRowsSashAndAssistantCells) {
  defineHost();
  loadBundle("OvessaUI");
  // A null rating means that the cell has no rating view at all, while an empty author means a
  // label that exists but holds no text. The two kinds of absence are tested apart.
  struct Case {
    const char* rating;
    const char* author;
    const char* comment;
    const char* expected;
  };
  // Missing and empty parts must vanish together with their separator: no rating and an empty
  // author leave "Great", not ", , Great".
  const std::vector<Case> cases = {
      {"4 stars", "Ann", "Great", "4 stars, Ann, Great"},
      {nullptr, "Ann", "Great", "Ann, Great"},
      {nullptr, "", "Great", "Great"},
  };
  for (const Case& k : cases) {
    // Adds the row's expected label to a failure message, which otherwise would not tell which row
    // of the table failed.
    SCOPED_TRACE(k.expected);
    // Stays nil when the row has no rating, and that nil is what goes into _ratingView.
    Value rating;
    if (k.rating) {
      rating = vl::makeView("VLView", {});
      rating.send("setAccessibilityLabel:", k.rating);
    }
    const Value cell = hostObject("OvessaUIReviewItemCell",
                                  {{"_ratingView", rating}, {"_authorLabel", label(k.author)}, {"_commentLabel", label(k.comment)}});
    EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(plainText(cell.send("accessibilityLabel")), k.expected);
  }

  // A sash without an item is still an element. Only the item's isHidden, set further down, takes
  // it out.
  Value sash = vl::makeView("OvessaUISashView", {});
  EXPECT_TRUE(sash.send("isAccessibilityElement").boolValue());
  Value item = make("OvessaUISashItem");
  item.send("setTitle:", "WEATHER");
  sash.send("setSashItem:", item);
  EXPECT_EQ(plainText(sash.send("accessibilityLabel")), "WEATHER");
  EXPECT_EQ(sash.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitHeader);
  // Hides the item after it was handed to the sash, so the sash has to read the flag from the item
  // on each query.
  item.send("setIsHidden:", true);
  EXPECT_FALSE(sash.send("isAccessibilityElement").boolValue());

  Value cell = vl::makeView("OvessaUIZellObjectControllerCell", {});
  EXPECT_TRUE(cell.send("accessibilityIdentifier").isNil());  // no object
  EXPECT_TRUE(cell.send("accessibilityRespondsToUserInteraction").boolValue());
  EXPECT_TRUE(cell.send("_accessibilityShouldBeScannedIfAncestorCanScroll").boolValue());
  Value object = make("AssistantObject");
  // With "$group" as the sole property, the group serves as the cell's identifier.
  object.send("setProperties:", makeDictionary({{"$group", Value("weather.group")}}));
  Value zell = make("OvessaUIZellViewController");
  zell.send("setZellObject:", object);
  cell.send("setZellViewController:", zell);
  EXPECT_EQ(plainText(cell.send("accessibilityIdentifier")), "weather.group");
  // Now both keys are present and dialogIdentifier wins over "$group". The object is the one
  // already attached, so the identifier must be looked up again and not remembered.
  object.send("setProperties:",
              makeDictionary({{"$group", Value("weather.group")}, {"dialogIdentifier", Value("Weather#forecast")}}));
  EXPECT_EQ(plainText(cell.send("accessibilityIdentifier")), "Weather#forecast");
}

// Walks the status view through its modes. Mode 1 is the exception, with no label, hint or traits;
// modes 0, 2 and the unknown 7 all present the button, and 2 differs from the others in its hint.
TEST_F(OvessaUITest, TheListenButtonFollowsItsMode) {
  defineHost();
  loadBundle("OvessaUI");
  Value view = statusView();
  // Creation posts exactly one notification, with the view itself as the argument. ASSERT ends the
  // test on a wrong count, because the next lines index the first entry.
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityMoveToElementNotification);
  EXPECT_TRUE(events().notifications[0].argument.isEqual(view));
  const uint64_t buttonTraits = vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitStartsMediaSession;
  // The checks shared by the non-listening modes. Label, identifier and traits are the same for
  // all of them, so the key of the hint is the sole parameter.
  auto expectIdle = [&](const char* hintKey) {
    EXPECT_EQ(plainText(view.send("accessibilityLabel")), t("listen.button.label"));
    EXPECT_EQ(plainText(view.send("accessibilityHint")), t(hintKey));
    EXPECT_EQ(plainText(view.send("accessibilityIdentifier")), "Listen");
    EXPECT_EQ(view.send("accessibilityTraits").unsignedValue(), buttonTraits);
  };
  expectIdle("listen.button.hint.idle");
  // Creation leaves the ignore list empty, so the entries counted below come from setMode:.
  EXPECT_TRUE(events().ignoreNext.empty());

  // Drops the notification posted at creation, so that the count of one below belongs to the
  // change to mode 1.
  events().clear();
  view.send("setMode:", int64_t{1});
  EXPECT_EQ(modes, std::vector<int64_t>{1});
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityMoveToElementNotification);
  // In mode 1 the text and traits are gone but an identifier remains, changed from "Listen" to
  // "Listening".
  EXPECT_TRUE(view.send("accessibilityLabel").isNil());
  EXPECT_TRUE(view.send("accessibilityHint").isNil());
  EXPECT_EQ(plainText(view.send("accessibilityIdentifier")), "Listening");
  EXPECT_EQ(view.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitNone);
  EXPECT_EQ(events().ignoreNext, std::vector<vl::VLAccessibilityNotifications>{vl::VLAccessibilityLayoutChangedNotification});

  view.send("setMode:", int64_t{2});
  expectIdle("listen.button.hint.thinking");
  view.send("setMode:", int64_t{0});
  expectIdle("listen.button.hint.idle");
  // A mode without a case of its own must fall back to the idle texts.
  view.send("setMode:", int64_t{7});
  expectIdle("listen.button.hint.idle");
  // Four mode changes have run since the clear (1, 2, 0, 7). Only mode 1 moved the focus, hence
  // one notification, while each change added one ignore entry, hence four.
  EXPECT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().ignoreNext.size(), 4u);
}

// Follows one view through its life, so the order of steps counts: the delegate is first absent,
// then a StatusDelegate, then the assistant chain, and the touch mode stays on from the focus-loss
// step through dealloc.
TEST_F(OvessaUITest, TheListenButtonFrameMagicTapFocusLossAndDealloc) {
  defineHost();
  loadBundle("OvessaUI");
  Value view = statusView();
  EXPECT_TRUE(view.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(view.send("_accessibilityInTopLevelTabLoop").boolValue());
  EXPECT_EQ(view.send("accessibilityFrame").rectValue(), ZRRect{});  // no touch input view
  // The host answers 0xFFFF (65535). Clearing 32768 must leave the other fifteen bits alone, which
  // gives 32767.
  EXPECT_EQ(view.send("_accessibilityMediaAnalysisOptions").unsignedValue(), 0xFFFFu & ~32768u);

  Value touch = vl::makeView("VLView", makeRect(10, 20, 60, 60));
  view.object()->setVariable("_touchInputView", touch);
  // The frame now is that of the touch input view, not the 80 by 80 frame the status view was
  // created with.
  EXPECT_EQ(view.send("accessibilityFrame").rectValue(), makeRect(10, 20, 60, 60));

  // The tap counts as handled even when there is no delegate to receive it.
  EXPECT_TRUE(view.send("accessibilityPerformMagicTap").boolValue());  // no delegate
  Value delegate = make("StatusDelegate");
  view.send("setDelegate:", delegate);
  EXPECT_TRUE(view.send("accessibilityPerformMagicTap").boolValue());
  EXPECT_TRUE(tapped.isEqual(view));

  // Builds the chain that the focus-loss handling follows: status view, assistant view, view
  // controller, session. The view controller stops the request and the session cancels the speech.
  Value assistantView = vl::makeView("JZUIOvessaView", {});
  Value controller = make("JZUIOvessaViewController");
  controller.send("set_session:", make("JZUIOvessaSession"));
  assistantView.send("setDelegate:", controller);
  view.send("setDelegate:", assistantView);
  events().clear();
  view.send("accessibilityElementDidLoseFocus");
  EXPECT_TRUE(calls.empty());  // touch mode off
  EXPECT_TRUE(events().notifications.empty());
  // The same message went to the same chain a moment ago without effect, so this flag alone makes
  // the difference.
  vl::AssistiveState::shared().readwellTouchEnabled = true;
  view.send("accessibilityElementDidLoseFocus");
  // The order is part of the check: the request is stopped first, with nil options, and the speech
  // request is cancelled after it.
  EXPECT_EQ(calls, (std::vector<std::string>{"stopRequestWithOptions:nil", "cancelSpeechRequest"}));
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, 5701u);

  events().clear();
  calls.clear();
  // Sends dealloc as an ordinary message while the view is still held, so its effects can be
  // observed.
  view.send("dealloc");
  ASSERT_EQ(events().notifications.size(), 2u);
  EXPECT_EQ(events().notifications[0].notification, 5701u);
  EXPECT_EQ(events().notifications[1].notification, 5703u);
  // The touch mode is still on and the chain is still attached, yet the request is not stopped a
  // second time: the host's dealloc is the one recorded call.
  EXPECT_EQ(calls, std::vector<std::string>{"dealloc"});
}

TEST_F(OvessaUITest, AHostWithoutTheFrameworkFailsTheChecksAndInstallsNoStatusView) {
  // The class exists but descends from VLView where defineHost uses VLButton, and the other host
  // classes are not declared at all.
  ClassBuilder("OvessaUIContentButton", "VLView");
  loadBundle("OvessaUI");
  // A failing run is still recorded as one pass with its target name; the failures are listed
  // separately.
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Ovessa UI Framework AX Bundle");
  EXPECT_FALSE(manager().failures().empty());
  // The host has no OvessaUIOvessaStatusView here, so there is nothing for this class to be
  // installed on.
  EXPECT_FALSE(manager().isInstalled("OvessaUIOvessaStatusViewAccessibility"));
  Value glue = AXSafeClassFromString("OvessaUFrameworkUIGlue");
  EXPECT_FALSE(glue.respondsToSelector("accessibilityBundles"));
}

}  // namespace
