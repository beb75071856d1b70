#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

#include <cmath>

namespace {

using namespace ax;

// The game-network UI framework's cells, bubbles and bubble-flow pieces.
class PlayhubTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    sSent.clear();
    ClassBuilder("XRLabel", "VLLabel");
    ClassBuilder("XRRatingView", "VLView").variable("_value", "double");
    ClassBuilder("XRBaseGameCell", "VLCollectionViewCell").property("nameLabel", "object");
    ClassBuilder("XRPlayerGameCell", "XRBaseGameCell").property("statsLabel", "object").property("dateLabel", "object");
    ClassBuilder("XRPurchasableGameCell", "XRBaseGameCell")
        .property("developerLabel", "object")
        .property("priceLabel", "object")
        .property("ratingStarsView", "object");
    ClassBuilder("XRTurnGameCell", "XRBaseGameCell").property("activeMatchesLabel", "object").property("localPlayerTurnsLabel", "object");
    ClassBuilder("XRBasePlayerCell", "VLCollectionViewCell").property("nameLabel", "object");
    ClassBuilder("XRTurnParticipantCell", "XRBasePlayerCell").property("topLabel", "object").property("bottomLabel", "object");
    ClassBuilder("XRShowMoreView", "VLView").property("label", "object");
    ClassBuilder("XRTextBubbleControl", "VLControl").property("text", "object");
    ClassBuilder("XRValueWithCaptionBubbleControl", "VLControl").property("captionText", "object").property("valueText", "object");
    ClassBuilder("VLViewController").method("viewWillDisappear:", "void(bool)", [](Call&) -> Value { return {}; });
    ClassBuilder("_XRBubbleFlowPseudoModalViewController", "VLViewController");
    ClassBuilder("XRComposeHeaderField", "VLView")
        .property("nameLabel", "object")
        .property("valueLabel", "object")
        .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
          Value self = c.super();
          self.send("setNameLabel:", vl::makeView("XRLabel", {}));
          self.send("setValueLabel:", vl::makeView("XRLabel", {}));
          return self;
        });
    ClassBuilder("XRBubbleFlowOverlayView", "VLView");
    ClassBuilder("XRSectionHeaderView", "VLView").variable("_leftLabel", "XRLabel").method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
      Value self = c.super();
      self.object()->setVariable("_leftLabel", vl::makeView("XRLabel", {}));
      return self;
    });
    ClassBuilder("XREditAction").property("name", "object").property("selector", "selector");
    ClassBuilder("XRCollectionViewCell", "VLCollectionViewCell").property("editActionsView", "object").property("editActions", "object");
    ClassBuilder("XREditActionsView", "VLView").weakVariable("_cell", "XRCollectionViewCell");
    ClassBuilder("VLApplication").method("_xrSendAction:viaResponder:withObject:", "bool(selector, object, object)", [](Call& c) -> Value {
      sSent.push_back({c.arg(0).selectorName(), c.arg(1), c.arg(2)});
      return true;
    });
    ClassBuilder("XRBubbleFlowAnimator").method("_finishTransitionWithInfo:", "void(object)", [](Call&) -> Value { return {}; });
    loadBundle("Playhub");
  }
  struct Sent {
    std::string selector;
    Value responder;
    Value object;
  };
  static inline std::vector<Sent> sSent;

  static Value label(const char* text, ZRRect frame = makeRect(0, 0, 50, 20)) {
    Value l = vl::makeView("XRLabel", frame);
    l.send("setText:", text);
    return l;
  }
  static Value cell(const char* cls, std::initializer_list<std::pair<const char*, Value>> labels) {
    Value cell = vl::makeView(cls, makeRect(0, 0, 300, 60));
    for (const auto& [setter, view] : labels) {
      vl::addSubview(cell, view);
      cell.send(setter, view);
    }
    return cell;
  }
  static std::string labelOf(const Value& v) { return plainText(v.send("accessibilityLabel")); }
};

TEST_F(PlayhubTest, CellsAreSingleElementsJoiningTheirTexts) {
  Value game = cell("XRPlayerGameCell", {{"setNameLabel:", label("Word Duel")}, {"setStatsLabel:", label("12 wins")},
                                         {"setDateLabel:", label("Yesterday")}});
  EXPECT_EQ(testkit::dumpElementTree(game), "XRPlayerGameCell \"Word Duel, 12 wins, Yesterday\" traits=none frame={0, 0, 300, 60}\n");
  Value turn = cell("XRTurnGameCell", {{"setNameLabel:", label("Chess")}, {"setActiveMatchesLabel:", label("3 matches")},
                                       {"setLocalPlayerTurnsLabel:", label("Your turn in 2")}});
  EXPECT_EQ(labelOf(turn), "3 matches, Chess, Your turn in 2");
  Value player = cell("XRTurnParticipantCell", {{"setNameLabel:", label("Mara")}, {"setTopLabel:", label("Winner")},
                                                {"setBottomLabel:", label("")}});
  EXPECT_TRUE(player.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(labelOf(player), "Winner, Mara");
  Value more = cell("XRShowMoreView", {{"setLabel:", label("Show all")}});
  EXPECT_EQ(labelOf(more), "Show all");
  EXPECT_TRUE(more.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(labelOf(cell("XRBaseGameCell", {})), "") << "no name label";
}

TEST_F(PlayhubTest, PurchasableGameReadsOnlyItsVisibleParts) {
  Value stars = vl::makeView("XRRatingView", {});
  stars.object()->setVariable("_value", 0.8);
  Value price = label("$2.99");
  Value game = cell("XRPurchasableGameCell", {{"setNameLabel:", label("Pocket Golf")}, {"setDeveloperLabel:", label("Tee Studio")},
                                              {"setRatingStarsView:", stars}, {"setPriceLabel:", price}});
  const std::string rating = VLAXStarRatingStringForRating(4.0);
  EXPECT_EQ(labelOf(game), "Pocket Golf, Tee Studio, " + rating + ", $2.99");
  price.send("setHidden:", true);
  EXPECT_EQ(labelOf(game), "Pocket Golf, Tee Studio, " + rating);
}

TEST_F(PlayhubTest, RatingReadsFiveTimesItsValueInStars) {
  Value rating = vl::makeView("XRRatingView", {});
  for (double value : {0.6, 0.0, 1.0}) {
    SCOPED_TRACE(value);
    rating.object()->setVariable("_value", value);
    EXPECT_EQ(labelOf(rating), VLAXStarRatingStringForRating(static_cast<double>(static_cast<float>(value) * 5.0f)));
  }
  rating.object()->setVariable("_value", 0.6);
  EXPECT_EQ(labelOf(rating), VLAXStarRatingStringForRating(3.0));
}

TEST_F(PlayhubTest, BubblesAreRoundButtonsWhileVisibleAndLabelled) {
  Value text = vl::makeView("XRTextBubbleControl", {});
  text.send("setText:", "Invite friends");
  EXPECT_EQ(labelOf(text), "Invite friends");
  EXPECT_TRUE(text.send("isAccessibilityElement").boolValue());

  Value bubble = vl::makeView("XRValueWithCaptionBubbleControl", makeRect(10, 20, 80, 60));
  bubble.send("setCaptionText:", "Friends");
  bubble.send("setValueText:", "24");
  EXPECT_EQ(testkit::dumpElementTree(bubble), "XRValueWithCaptionBubbleControl \"Friends, 24\" traits=button frame={10, 20, 80, 60}\n");
  const Value path = bubble.send("accessibilityPath");
  EXPECT_EQ(path.send("bounds").rectValue(), makeRect(10, 10, 80, 80));
  EXPECT_EQ(path.send("arcCenter").pointValue(), (ZRPoint{50, 50}));
  EXPECT_DOUBLE_EQ(path.send("endAngle").doubleValue(), 2 * M_PI);
  EXPECT_TRUE(path.send("clockwise").boolValue());

  bubble.send("setAlpha:", 0.0);
  EXPECT_FALSE(bubble.send("isAccessibilityElement").boolValue()) << "off screen";
  bubble.send("setAlpha:", 1.0);
  bubble.send("setCaptionText:", "");
  bubble.send("setValueText:", Value());
  EXPECT_FALSE(bubble.send("isAccessibilityElement").boolValue()) << "nothing to read";
}

TEST_F(PlayhubTest, PseudoModalViewIsModalWhileShownAndHeadersAreMarked) {
  Value controller = make("_XRBubbleFlowPseudoModalViewController");
  controller.send("viewWillAppear:", true);
  EXPECT_TRUE(controller.send("view").send("accessibilityViewIsModal").boolValue());
  controller.send("viewWillDisappear:", true);
  EXPECT_FALSE(controller.send("view").send("accessibilityViewIsModal").boolValue());

  Value field = vl::makeView("XRComposeHeaderField", {});
  EXPECT_EQ(field.send("nameLabel").send("accessibilityIdentifier").stringOr(), "ComposeHeaderFieldNameLabel");
  EXPECT_EQ(field.send("valueLabel").send("accessibilityIdentifier").stringOr(), "ComposeHeaderFieldValueLabel");
  Value header = vl::makeView("XRSectionHeaderView", {});
  EXPECT_EQ(header.safeValueForKey("_leftLabel").send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitHeader);
  EXPECT_TRUE(vl::makeView("XRBubbleFlowOverlayView", {}).send("_accessibilityAllowsSiblingsWhenOvergrown").boolValue());
}

TEST_F(PlayhubTest, EditActionsBecomeCustomActionsPerformedThroughTheApplication) {
  Value owner = vl::makeView("XRCollectionViewCell", makeRect(0, 0, 300, 60));
  Value actionsView = vl::makeView("XREditActionsView", makeRect(220, 0, 80, 60));
  actionsView.object()->setVariable("_cell", owner);
  vl::addSubview(owner, actionsView);
  owner.send("setEditActionsView:", actionsView);
  auto action = [](const char* name, const char* selector) {
    Value a = make("XREditAction");
    a.send("setName:", name);
    a.send("setSelector:", Value::selector(selector));
    return a;
  };
  owner.send("setEditActions:", makeArray({action("Delete", "deleteGame:"), action(nullptr, "hideGame:"), action("Mute", "mute:")}));
  EXPECT_EQ(owner.send("accessibilityCustomActions"), makeArray({Value("Delete"), Value("Mute")}));

  EXPECT_TRUE(owner.send("accessibilityPerformCustomAction:", 2).boolValue());
  ASSERT_EQ(sSent.size(), 1u);
  EXPECT_EQ(sSent[0].selector, "mute:");
  EXPECT_TRUE(sSent[0].responder.isEqual(owner));
  EXPECT_TRUE(sSent[0].object.isEqual(owner));
  EXPECT_FALSE(owner.send("accessibilityPerformCustomAction:", 3).boolValue());
  EXPECT_FALSE(owner.send("accessibilityPerformCustomAction:", -1).boolValue());
  EXPECT_EQ(sSent.size(), 1u);

  const auto footers = arrayItems(owner.send("_accessibilitySupplementaryFooterViews"));
  ASSERT_EQ(footers.size(), 1u);
  EXPECT_TRUE(footers[0].isEqual(actionsView));
  actionsView.send("setHidden:", true);
  EXPECT_TRUE(owner.send("_accessibilitySupplementaryFooterViews").isNil());

  Value bare = vl::makeView("XRCollectionViewCell", {});
  EXPECT_TRUE(arrayItems(bare.send("accessibilityCustomActions")).empty());
  EXPECT_FALSE(bare.send("accessibilityPerformCustomAction:", 0).boolValue());
}

TEST_F(PlayhubTest, AnimatedTransitionsRefreshTheLayoutAfterADelay) {
  Value animator = make("XRBubbleFlowAnimator");
  events().clear();
  animator.send("_finishTransitionWithInfo:", makeDictionary({{"animated", false}}));
  animator.send("_finishTransitionWithInfo:", makeDictionary({{"animated", true}}));
  advance(1.4);
  EXPECT_TRUE(events().notifications.empty());
  advance(0.2);
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityLayoutChangedNotification);
  EXPECT_TRUE(events().notifications[0].argument.isNil());
}

TEST_F(PlayhubTest, GlueChecksTheCellHierarchyOnce) {
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Playhub Accessibility Bundle");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Playhub");
  EXPECT_EQ(manager().passes()[0].installed.size(), 16u);
  EXPECT_TRUE(manager().failures().empty());
  AXSafeClassFromString("AXPlayhubGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

}  // namespace
