/*
 * Checks the answers and side effects that the plug-in adds to the store's views and controllers.
 * A test builds a small tree of fake views, fills the host's variables and then either reads
 * accessibility answers or sends a host method. In the second case it looks at two records: the
 * object's call list, which shows that the host's own method still ran, and the posted
 * notifications. Notifications pile up within a test, so steps that count them clear the list
 * first.
 */
#include "accessibility/Mediamart/tests/MediamartTest.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;
using storetest::calls;
using storetest::configuration;

// Keeps just the kind of each notification, in posting order, so tests can compare a plain list.
// It does not clear the events.
std::vector<vl::VLAccessibilityNotifications> posted(vl::AccessibilityEvents& events) {
  std::vector<vl::VLAccessibilityNotifications> out;
  for (const auto& n : events.notifications) out.push_back(n.notification);
  return out;
}

// A cell drawn from a two-line track configuration.
Value trackCell(Value config) {
  // Links cell, content view and configuration by variables alone. The content view is not added
  // as a subview, so the cell's answers have to come through the variable.
  Value content = vl::makeView("VKTableCellContentView", {});
  content.object()->setVariable("_configuration", config);
  Value cell = vl::makeView("VKTableCell", {});
  cell.object()->setVariable("_configurationView", content);
  return cell;
}

TEST_F(MediamartTest, TableCellsAnswerWithTheirConfiguration) {
  // The empty first line leaves no trace in the label, which is why "Artist, Song" is expected
  // with no separator or word after it.
  Value config = configuration("VKTwoLineTrackCellConfiguration", {"", "Song", "Artist"});
  config.send("setAccessibilityHint:", "Plays the song");
  config.send("setAccessibilityValue:", "3:10");
  Value cell = trackCell(config);
  Value content = cell.object()->variable("_configurationView");
  // Set after the cell was built, so the language must be looked up when it is asked for.
  AXSafeClassFromString("VKStoreController").send("sharedInstance").send("setStoreContentLanguage:", "de");

  EXPECT_EQ(cell.send("accessibilityTableViewCellText").stringOr(), "Artist, Song");
  EXPECT_EQ(cell.send("accessibilityHint").stringOr(), "Plays the song");
  EXPECT_EQ(cell.send("accessibilityValue").stringOr(), "3:10");
  EXPECT_EQ(cell.send("accessibilityLanguage").stringOr(), "de");
  // The cell speaks for its content, so the content view is not an element of its own, but it
  // still answers with the same label and language.
  EXPECT_FALSE(content.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(content.send("accessibilityLabel").stringOr(), "Artist, Song");
  EXPECT_EQ(content.send("accessibilityLanguage").stringOr(), "de");

  const std::string description = cell.send("description").stringOr();
  // Addresses change from run to run, so only the fixed parts are compared. Searching backwards
  // from position 0 and finding 0 means "starts with".
  EXPECT_EQ(description.rfind("<VKTableCell 0x", 0), 0u) << description;
  EXPECT_NE(description.find("> : <VKTableCellContentView"), std::string::npos) << description;
  EXPECT_TRUE(description.ends_with(" -- :Artist, Song:")) << description;
  EXPECT_EQ(content.send("description").stringOr().rfind("<VKTableCellContentView 0x", 0), 0u);

  // Traits: none stays none (the cell's own dropped), plus selected while highlighted.
  struct Case {
    uint64_t configurationTraits;
    bool highlighted;
    uint64_t expected;
  };
  // Gives the cell a trait of its own, so the rows can show when it is kept and when it is
  // dropped.
  cell.send("setAccessibilityTraits:", vl::VLAccessibilityTraitStaticText);
  // The configuration's traits decide. None drops the cell's static text as well; button is joined
  // with it. Highlighting then adds selected in either case, so none with highlight gives selected
  // alone.
  const std::vector<Case> cases = {
      {vl::VLAccessibilityTraitNone, false, vl::VLAccessibilityTraitNone},
      {vl::VLAccessibilityTraitNone, true, vl::VLAccessibilityTraitSelected},
      {vl::VLAccessibilityTraitButton, false, vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitStaticText},
      {vl::VLAccessibilityTraitButton, true,
       vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitStaticText | vl::VLAccessibilityTraitSelected},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(vl::traitNames(k.expected));
    // Both inputs are set on each pass, so no row depends on the one before it.
    config.send("setAccessibilityTraits:", k.configurationTraits);
    cell.send("setShowHighlight:", k.highlighted);
    EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(), k.expected);
  }

  // A cell without a configuration view must still answer: nil text, no traits and a description
  // with "(null)" in both places.
  Value bare = vl::makeView("VKTableCell", {});
  EXPECT_TRUE(bare.send("accessibilityTableViewCellText").isNil());
  EXPECT_EQ(bare.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitNone);
  EXPECT_TRUE(bare.send("description").stringOr().ends_with("> : (null) -- :(null):"));
}

TEST_F(MediamartTest, HeadersAndScrollStatus) {
  struct Case {
    Value title;
    Value subtitle;
    std::string expected;
  };
  // Each part that has text is followed by ", ", the last one too, so "Top" and "Charts" give
  // "Top, Charts, ". Nil and empty parts add neither text nor separator.
  const std::vector<Case> cases = {
      {"Top", "Charts", "Top, Charts, "}, {Value(), "Charts", "Charts, "}, {"", Value(), ""}, {"Top", "", "Top, "}};
  Value header = vl::makeView("VKTableHeaderView", {});
  EXPECT_TRUE(header.send("isAccessibilityElement").boolValue());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    header.send("setTitle:", k.title);
    header.send("setSubtitle:", k.subtitle);
    // The fallback text keeps nil apart from an empty label: a header without any text must answer
    // "", not nil.
    EXPECT_EQ(header.send("accessibilityLabel").stringOr("(nil)"), k.expected);
  }

  // With no header element the table keeps its row status. A web view or an application page as
  // header makes it answer the scroll view's page status instead.
  Value table = vl::makeView("VKTableView", {});
  EXPECT_EQ(table.send("_accessibilityScrollStatus").stringOr(), "Row 1 of 20");
  for (const char* page : {"VKWebView", "QZApplicationPageView"}) {
    table.object()->setVariable("_headerElement", vl::makeView(page, {}));
    EXPECT_EQ(table.send("_accessibilityScrollStatus").stringOr(), "Page 1 of 3") << page;
  }
}

TEST_F(MediamartTest, BannerCellsShowOnlyTheirButtons) {
  Value cell = vl::makeView("VKBannerCell", {});
  Value content = vl::makeView("VKTableCellContentView", {});
  content.object()->setVariable("_configuration", configuration("VKBannerCellConfiguration", {"Banner"}));
  cell.object()->setVariable("_configurationView", content);
  Value left = vl::makeView("VLButton", {});
  Value right = vl::makeView("VLButton", {});
  Value artwork = vl::makeView("VLImageView", {});
  // Made an element on purpose, so the later false can only come from the reload and not from a
  // default.
  artwork.send("setIsAccessibilityElement:", true);
  // The artwork sits between the two buttons, so the reload has to pick out the buttons wherever
  // they stand among the subviews.
  for (const Value& v : {left, artwork, right}) vl::addSubview(cell, v);
  // The variables name the same two views that were added above. They must be set before the
  // reload, which treats these two differently from the other subviews.
  cell.object()->setVariable("_leftButton", left);
  cell.object()->setVariable("_rightButton", right);

  cell.send("_reloadButtons");
  EXPECT_EQ(calls(cell), std::vector<std::string>{"_reloadButtons"});
  EXPECT_FALSE(artwork.send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(cell.send("contentView").send("isAccessibilityElement").boolValue());
  for (const Value& button : {left, right}) {
    EXPECT_TRUE(button.send("isAccessibilityElement").boolValue());
    // The buttons have no titles here; both take the banner's text, which is "Featured album"
    // outside the app store.
    EXPECT_EQ(button.send("accessibilityLabel").stringOr(), "Featured album");
  }
}

TEST_F(MediamartTest, ButtonLabelsAndHints) {
  Value offer = vl::makeView("VKItemOfferButton", {});
  offer.send("setTitle:forState:", "Buy", uint64_t{0});
  EXPECT_EQ(offer.send("accessibilityLabel").stringOr(), "Buy");
  EXPECT_EQ(offer.send("accessibilityHint").stringOr(), "Double-tap to buy");
  // The style adds a second part to the label and leaves the title in front.
  offer.send("setItemOfferButtonStyle:", "VKItemOfferButtonStyleGrayBluePlus");
  EXPECT_EQ(offer.send("accessibilityLabel").stringOr(), "Buy, Sondrel Plus");
  // Two effects are checked: the host's reload still ran, and exactly one layout change was
  // posted, as nothing before this line posts in this test.
  offer.send("_reloadButton");
  EXPECT_EQ(calls(offer), std::vector<std::string>{"_reloadButton"});
  EXPECT_EQ(posted(events()),
            std::vector<vl::VLAccessibilityNotifications>{vl::VLAccessibilityLayoutChangedNotification});

  // A rating of 0.9 with no ratings behind it: the label stays the bare title. Once the count is
  // 12, the same rating reads as 0.9 * 5 = 4.5 stars.
  Value reviews = hostObject("VKReviewsButton", {{"_userRating", 0.9f}, {"_userRatingCount", int64_t{0}}});
  reviews.send("setTitle:forState:", "Ratings", uint64_t{0});
  EXPECT_EQ(reviews.send("accessibilityLabel").stringOr(), "Ratings");
  reviews.object()->setVariable("_userRatingCount", int64_t{12});
  EXPECT_EQ(reviews.send("accessibilityLabel").stringOr(), "Ratings, 4.5 stars");

  Value subtitled = vl::makeView("VKSubtitledButton", {});
  subtitled.send("setTitle:forState:", "Get", uint64_t{0});
  subtitled.send("setCurrentSubtitle:", "In-App Purchases");
  EXPECT_EQ(subtitled.send("accessibilityLabel").stringOr(), "Get, In-App Purchases");

  struct Case {
    Value title;
    Value identification;
    Value expected;
  };
  // The identification is a fallback for a missing title. A nil or empty title takes the word for
  // "1" or "2", an unknown "3" gives nil, and "Back" wins over its identification.
  const std::vector<Case> cases = {{Value(), "1", "Share"},
                                   {Value(), "2", "History"},
                                   {"", "2", "History"},
                                   {Value(), "3", Value()},
                                   {"Back", "1", "Back"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.identification.description() + " " + k.title.description());
    Value nav = vl::makeView("VKNavigationButton", {});
    nav.send("setTitle:forState:", k.title, uint64_t{0});
    nav.send("setAccessibilityIdentification:", k.identification);
    EXPECT_EQ(nav.send("accessibilityLabel"), k.expected);
  }

  Value link = vl::makeView("VLLabel", {});
  Value control = hostObject("VKLinkControl", {{"_label", link}});
  Value terms = hostObject("VKTermsAndConditionsView", {{"_control", control}});
  // The accessor must still hand back the host's own control. The label inside it keeps static
  // text and gains the link trait.
  EXPECT_TRUE(terms.send("_termsAndConditionsControl").isEqual(control));
  EXPECT_EQ(link.send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitStaticText | vl::VLAccessibilityTraitLink);
}

TEST_F(MediamartTest, TextFieldsReadTheirPlaceholderWhileEmpty) {
  Value field = vl::makeView("VKTextContentView", {});
  Value placeholder = vl::makeView("VLLabel", {});
  placeholder.send("setText:", "Search");
  // The label needs a superview, since a placeholder outside the view tree does not count as
  // shown.
  vl::addSubview(field, placeholder);
  field.object()->setVariable("_placeholderLabel", placeholder);

  // Layout is passed on to the host and leaves the placeholder label out of the elements; the
  // field reads that text as its value instead.
  field.send("layoutSubviews");
  EXPECT_EQ(calls(field), std::vector<std::string>{"layoutSubviews"});
  EXPECT_FALSE(placeholder.send("isAccessibilityElement").boolValue());

  // Answers false for a plain string as well, so it tells apart a placeholder marked as such and
  // ordinary text that happens to match.
  auto token = [](const Value& v) {
    auto text = v.as<AXAttributedString>();
    return text ? text->attributeForWholeString(VLAccessibilityTokenPlaceholder).boolValue() : false;
  };
  Value value = field.send("accessibilityValue");
  EXPECT_EQ(plainText(value), "Search");
  EXPECT_TRUE(token(value));
  // A value of the field's own takes the place of the placeholder.
  field.send("setAccessibilityValue:", "jazz");
  EXPECT_EQ(field.send("accessibilityValue").stringOr(), "jazz");
  // An empty value counts as no value, which puts the field back to reading its placeholder for
  // the rows below.
  field.send("setAccessibilityValue:", "");

  struct Case {
    bool onSuperview;
    bool hidden;
    double alpha;
    bool visible;
  };
  // The placeholder is read when it has a superview, is not hidden and its alpha is above 0.01:
  // 0.02 passes, 0.01 itself does not. The row without a superview must stay last, because nothing
  // puts the label back afterwards.
  for (const Case& k : std::vector<Case>{{true, false, 0.02, true},
                                         {true, false, 0.01, false},
                                         {true, true, 1.0, false},
                                         {false, false, 1.0, false}}) {
    SCOPED_TRACE(k.alpha);
    if (!k.onSuperview) placeholder.send("removeFromSuperview");
    placeholder.send("setHidden:", k.hidden);
    placeholder.send("setAlpha:", k.alpha);
    EXPECT_EQ(!field.send("accessibilityValue").isNil(), k.visible);
    // Asked for directly, the placeholder text does not depend on whether the label is visible.
    EXPECT_TRUE(token(field.send("accessibilityPlaceholderValue"))) << "always answered";
  }
  // With no label both answers are nil, so the one above depended on the label's presence and not
  // on its state.
  field.object()->setVariable("_placeholderLabel", Value());
  EXPECT_TRUE(field.send("accessibilityValue").isNil());
  EXPECT_TRUE(field.send("accessibilityPlaceholderValue").isNil());
}

TEST_F(MediamartTest, PageControllersReportScreenAndLayoutChanges) {
  using vl::VLAccessibilityLayoutChangedNotification;
  Value segments = vl::makeView("VKSegmentedControl", {});
  Value page = hostObject("VKStorePageViewController", {{"_segmentedControl", segments}});
  AXSafeClassFromString("VKStoreController").send("sharedInstance").send("setStoreContentLanguage:", "it");
  EXPECT_TRUE(page.send("reloadForSectionsWithGroup:", make("QNObject")).boolValue());
  EXPECT_FALSE(page.send("reloadForSectionsWithGroup:", Value()).boolValue()) << "the host's result is kept";
  // The reload also gives the store's language to the segmented control, which had none set by
  // this test.
  EXPECT_EQ(segments.send("accessibilityLanguage").stringOr(), "it");

  page.send("_handleViewControllerBecameReady:", Value());
  EXPECT_EQ(posted(events()),
            std::vector<vl::VLAccessibilityNotifications>{vl::VLAccessibilityScreenChangedNotification});
  // Drops the screen change, so that what follows is counted from zero.
  events().clear();

  Value placeholder = make("VKPlaceholderViewController");
  Value first = make("VKViewController");
  Value second = make("VKViewController");
  struct Step {
    Value child;
    size_t layoutChanges;
  };
  // Puts the placeholder in place before the first row. Anything this call posts is dropped, as
  // the loop clears the events first.
  page.send("_setActiveChildViewController:shouldTearDown:", placeholder, false);
  // A layout change is posted only on leaving the placeholder for another child. In turn:
  // placeholder to itself 0, to first 1, first to second 0, back to the placeholder 0, and to
  // second 1. The order matters, since each row starts from the child that the previous one left
  // active.
  for (const Step& s : std::vector<Step>{{placeholder, 0}, {first, 1}, {second, 0}, {placeholder, 0}, {second, 1}}) {
    events().clear();
    page.send("_setActiveChildViewController:shouldTearDown:", s.child, true);
    EXPECT_EQ(events().notifications.size(), s.layoutChanges);
  }

  Value structured = make("VKStructuredPageViewController");
  // Seeds the cached children, so that their absence afterwards shows that clearing the table
  // really dropped them.
  _accessibilitySetRetainedValue(structured, makeArray({"cached"}), kVLAccessibilityStorageKeyChildren);
  // Cleared once for the two calls that follow, the table clearing and the deferred commit. The
  // two layout changes expected at the end cover both of them.
  events().clear();
  structured.send("_accessibilityClearTable:", Value());
  EXPECT_TRUE(_accessibilityValueForKey(structured, kVLAccessibilityStorageKeyChildren).isNil());
  Value deferred = vl::makeView("VKDeferredVLSegmentedControl", {});
  deferred.send("_commitDeferredInterfaceUpdates");
  EXPECT_EQ(calls(deferred), std::vector<std::string>{"_commitDeferredInterfaceUpdates"});
  EXPECT_EQ(posted(events()), (std::vector<vl::VLAccessibilityNotifications>{
                                  VLAccessibilityLayoutChangedNotification, VLAccessibilityLayoutChangedNotification}));

  Value scroll = vl::makeView("VLScrollView", {});
  Value wrapper = vl::makeView("VLView", {});
  Value extension = vl::makeView("VLView", {});
  // The tagged view lies below a wrapper and not directly in the scroll view, so looking through
  // the direct subviews alone would miss it.
  extension.send("setTag:", int64_t{800});
  // Starts out modal, so the final false proves that setting the color changed it. A modal view
  // here would hide its siblings from assistive technology.
  extension.send("setAccessibilityViewIsModal:", true);
  vl::addSubview(scroll, wrapper);
  vl::addSubview(wrapper, extension);
  scroll.send("setTopExtensionViewColor:", make("VLColor"));
  EXPECT_EQ(calls(scroll), std::vector<std::string>{"setTopExtensionViewColor:"});
  EXPECT_FALSE(extension.send("accessibilityViewIsModal").boolValue());
}

TEST_F(MediamartTest, MaskedViewsMostlyOffScreenHideTheirElements) {
  // Fixes the screen at 375 by 667 points, which the numbers in the rows rely on.
  AXSafeClassFromString("VLScreen").send("mainScreen").send("setBounds:", makeRect(0, 0, 375, 667));
  struct Case {
    ZRRect frame;
    bool hidden;
  };
  // Elements are hidden when less than half of the width or of the height is on screen; exactly
  // half still shows them. Vertically, 667 - 617 leaves 50 of 100 points, which is enough, and 667
  // - 618 leaves 49, which is not.
  const std::vector<Case> cases = {
      {makeRect(225, 0, 300, 100), false},                                        // 150 of 300 points on screen
      {makeRect(226, 0, 300, 100), true},                                         // 149
      {makeRect(0, 617, 100, 100), false},                                        // half the height
      {makeRect(0, 618, 100, 100), true},  {makeRect(400, 0, 100, 100), true},  // entirely off screen
      {makeRect(0, 0, 100, 100), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(Value(k.frame).description());
    EXPECT_EQ(vl::makeView("VKMaskedView", k.frame).send("accessibilityElementsHidden").boolValue(), k.hidden);
  }
  Value masked = vl::makeView("VKMaskedView", makeRect(0, 0, 100, 100));
  // On screen the view's own setting still counts, so the override adds a reason to hide and does
  // not replace the existing one.
  masked.send("setAccessibilityElementsHidden:", true);
  EXPECT_TRUE(masked.send("accessibilityElementsHidden").boolValue()) << "super's answer on screen";
}

TEST_F(MediamartTest, TouchCaptureViewIsADismissRegion) {
  Value capture = vl::makeView("VKTouchCaptureView", makeRect(0, 0, 300, 300));
  EXPECT_FALSE(capture.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(capture.send("accessibilityLabel").stringOr(), "Dismiss pop-up");
  // Not an element itself, yet it has a label and is a group, so the label can describe the region
  // around its contents.
  EXPECT_EQ(capture.send("accessibilityContainerType").integerValue(), vl::VLAccessibilityContainerTypeSemanticGroup);
  EXPECT_TRUE(capture.send("accessibilityActivate").boolValue());
  EXPECT_TRUE(capture.send("accessibilityPerformEscape").boolValue());
  // Activation and escape have the same effect: each sends one control event, 64, so two calls
  // leave two entries.
  EXPECT_EQ(arrayItems(capture.send("sentControlEvents")), (std::vector<Value>{uint64_t{64}, uint64_t{64}}));

  // True while there are no subviews. The masked view added below sits two levels down, so finding
  // it takes a search through the descendants.
  EXPECT_TRUE(capture.send("_accessibilityAllowsSiblingsWhenOvergrown").boolValue());
  Value inner = vl::makeView("VLView", {});
  vl::addSubview(capture, inner);
  vl::addSubview(inner, vl::makeView("VKMaskedView", {}));
  EXPECT_FALSE(capture.send("_accessibilityAllowsSiblingsWhenOvergrown").boolValue());
}

TEST_F(MediamartTest, TouchCaptureHitTestLetsTouchesThrough) {
  // A pass-through view answers itself for points inside it.
  ClassBuilder("PassThroughView", "VLView")
      .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)", [](Call& c) -> Value {
        // The test uses the view's own coordinates, so the caller has to convert. The point (210,
        // 210) is (10, 10) inside this view, but taken unconverted it would lie outside its 50 by
        // 50 points.
        return c.self().send("pointInside:withEvent:", c.arg(0), c.arg(1)).boolValue() ? c.self() : Value();
      });
  Value root = vl::makeView("VLView", makeRect(0, 0, 400, 400));
  // Placed at the root's origin, so a point means the same in both views. The pass-through view is
  // a sibling, not a subview, and thus survives the removal of subviews in the loop.
  Value capture = vl::makeView("VKTouchCaptureView", makeRect(0, 0, 300, 300));
  Value pass = vl::makeView("PassThroughView", makeRect(200, 200, 50, 50));
  Value plain = vl::makeView("VLView", makeRect(0, 0, 10, 10));  // answers no hit test: skipped
  vl::addSubview(root, capture);
  vl::addSubview(root, pass);
  // The plain view comes first, so skipping it must lead on to the next one and not end the
  // search.
  capture.send("setPassThroughViews:", makeArray({plain, pass}));
  Value other = vl::makeView("VLView", {});

  struct Case {
    const char* name;
    Value hostHit;
    ZRPoint point;
    bool pad;
    bool hasSubviews;
    Value expected;
  };
  const Value self = capture;
  // The order of the answers: another view found by the host wins, then a pass-through view that
  // is hit. Otherwise the view answers itself if the host did so or if it is a tablet and the
  // point is inside, and in both cases only with subviews. The point (350, 10) is outside, as the
  // view is 300 wide.
  const std::vector<Case> cases = {
      {"host answers another view", other, {10, 10}, false, true, other},
      {"pass-through view hit", Value(), {210, 210}, false, true, pass},
      {"phone, nothing hit", Value(), {10, 10}, false, true, Value()},
      {"tablet, inside, with subviews", Value(), {10, 10}, true, true, self},
      {"tablet, inside, no subviews", Value(), {10, 10}, true, false, Value()},
      {"tablet, outside", Value(), {350, 10}, true, true, Value()},
      {"host answers itself", self, {10, 10}, false, true, self},
      {"host answers itself, no subviews", self, {10, 10}, false, false, Value()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    capture.object()->setVariable("_hostHit", k.hostHit);
    // The device kind is shared state and is set for each row, so a tablet row does not affect the
    // phone rows after it.
    vl::AssistiveState::shared().devicePad = k.pad;
    // Removes what the previous row added, so the rows marked as having no subviews really start
    // empty.
    for (const Value& sub : arrayItems(capture.send("subviews"))) sub.send("removeFromSuperview");
    if (k.hasSubviews) vl::addSubview(capture, vl::makeView("VLView", {}));
    const Value hit = capture.send("_accessibilityHitTest:withEvent:", k.point, Value());
    // Compares identity: the very same object must come back, and nil matches an expected nil.
    EXPECT_EQ(hit.object(), k.expected.object());
  }
  capture.object()->setVariable("_hostHit", Value());  // the fake holds the view itself
}

}  // namespace
