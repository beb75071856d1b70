#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Locale.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// Noon leaves twelve hours to either side, so the expected weekday does not hang on a moment close
// to midnight.
constexpr double kMonday2March2026Noon = 794'145'600.0;  // 2026-03-02 12:00 UTC, seconds since 2001

// The activity-sharing screens: competition model, graph, score views and bubble.
class RingfriendsTest : public testkit::PluginTest {
 protected:
  // The order counts: the host classes must exist before loadBundle, as the bundle's checks look
  // them up by name and its categories attach to them.
  void SetUp() override {
    // Names and types follow the bundle's validations. Renaming a property here makes a check
    // fail, even where no test reads it directly.
    ClassBuilder("QZCompetition")
        .property("startDate", "object")
        .property("durationDateComponents", "object")
        .property("scores", "object")
        .property("opponentScores", "object");
    ClassBuilder("QZCompetitionGraphView", "VLView")
        .variable("_competition", "QZCompetition")
        .variable("_draws", "int64")
        .method("drawRect:", "void(struct ZRRect)", [](Call& c) -> Value {
          // Counts the draws that reach the host's own method, which shows whether the category's
          // override still calls through to it.
          c.selfObject()->setVariable("_draws", c.selfObject()->variable("_draws").integerValue() + 1);
          return {};
        });
    ClassBuilder("QZCompetitionScoreViewConfiguration").property("primaryScoreSource", "int64");
    ClassBuilder("QZCompetitionParticipantScoreView", "VLView")
        .variable("_nameLabel", "VLLabel")
        .variable("_primaryScoreLabel", "VLLabel")
        .variable("_secondaryScoreLabel", "VLLabel")
        .variable("_configuration", "QZCompetitionScoreViewConfiguration");
    ClassBuilder("QZCompetitionScoreView", "VLView")
        .variable("_opponentScoreView", "QZCompetitionParticipantScoreView")
        .variable("_myScoreView", "QZCompetitionParticipantScoreView");
    ClassBuilder("QZCompetitionMessageBubbleView", "VLView");
    ClassBuilder("QZCompetitionCufflingDetailView", "VLView");
    // Set on the shared settings, since the day labels turn a point in time into a date; in
    // another zone the same start could fall on a different day.
    LocaleSettings::shared().timeZone = "UTC";
    loadBundle("Ringfriends");
  }

  // The two score lists may be shorter than the number of days, or empty; the tests use this to
  // reach the days without a score.
  static Value competition(int64_t days, std::vector<Value> mine, std::vector<Value> theirs) {
    Value c = make("QZCompetition");
    c.send("setStartDate:", makeDate(kMonday2March2026Noon));
    Value duration = make("QNDateComponents");
    duration.send("setDay:", days);
    c.send("setDurationDateComponents:", duration);
    c.send("setScores:", makeArray(std::move(mine)));
    c.send("setOpponentScores:", makeArray(std::move(theirs)));
    return c;
  }
  // The default width of 350 divides evenly by the seven days of the main test. The origin (10,
  // 100) is not zero, so a mix-up of view and screen coordinates would show in the frames.
  static Value graph(const Value& competition, ZRRect frame = makeRect(10, 100, 350, 80)) {
    Value view = vl::makeView("QZCompetitionGraphView", frame);
    // Written straight into the instance variable, because the bundle reads the competition from
    // there by key.
    view.object()->setVariable("_competition", competition);
    return view;
  }
  static Value label(const char* text) {
    Value l = vl::makeView("VLLabel", ZRRect{});
    l.send("setText:", text);
    return l;
  }
  static Value participant(const char* name, const char* primary, const char* secondary, Value source) {
    Value configuration;
    // A nil source leaves out the configuration object altogether, which is a different case from
    // a configuration with source 0.
    if (!source.isNil()) {
      configuration = make("QZCompetitionScoreViewConfiguration");
      configuration.send("setPrimaryScoreSource:", source);
    }
    return hostObject("QZCompetitionParticipantScoreView", {{"_nameLabel", label(name)},
                                                            {"_primaryScoreLabel", label(primary)},
                                                            {"_secondaryScoreLabel", label(secondary)},
                                                            {"_configuration", configuration}});
  }
};

TEST_F(RingfriendsTest, TheHostPassesEveryCheck) { EXPECT_TRUE(manager().failures().empty()); }

TEST_F(RingfriendsTest, TheGraphHasOneElementPerDayWithItsDateAndBothScores) {
  // Five own scores against seven days: Saturday and Sunday have none and must read "you 0". The
  // 1100 shows the digit grouping.
  const Value c = competition(7, {100, 200, 300, 400, 500}, {1100, 2, 3, 4, 5, 6, 7});
  _accessibilitySetRetainedValue(c, "Ana", "kAXFriendDisplayNameForCompetition");
  const Value view = graph(c);
  // The empty rectangle does no harm, as the columns are computed from the view's bounds and not
  // from the drawn area.
  view.send("drawRect:", ZRRect{});
  // Frames are expected in screen coordinates: day 2 starts at 2 * 50 = 100 within the graph, plus
  // the view's origin of 10, which makes 110.
  EXPECT_EQ(testkit::dumpElementTree(view),
            "QZCompetitionGraphView container\n"
            "  VLAccessibilityElement \"Monday, Mar 2\" value=\"Ana 1,100, you 100\" traits=none frame={10, 100, 50, 80}\n"
            "  VLAccessibilityElement \"Tuesday, Mar 3\" value=\"Ana 2, you 200\" traits=none frame={60, 100, 50, 80}\n"
            "  VLAccessibilityElement \"Wednesday, Mar 4\" value=\"Ana 3, you 300\" traits=none frame={110, 100, 50, 80}\n"
            "  VLAccessibilityElement \"Thursday, Mar 5\" value=\"Ana 4, you 400\" traits=none frame={160, 100, 50, 80}\n"
            "  VLAccessibilityElement \"Friday, Mar 6\" value=\"Ana 5, you 500\" traits=none frame={210, 100, 50, 80}\n"
            "  VLAccessibilityElement \"Saturday, Mar 7\" value=\"Ana 6, you 0\" traits=none frame={260, 100, 50, 80}\n"
            "  VLAccessibilityElement \"Sunday, Mar 8\" value=\"Ana 7, you 0\" traits=none frame={310, 100, 50, 80}\n");
  // Exactly one: the host's drawing was called, and building the elements did not set off another
  // draw.
  EXPECT_EQ(view.object()->variable("_draws").integerValue(), 1);
  // Every redraw makes the elements anew.
  const Value before = view.send("accessibilityElements");
  // The old array is still held in before, so the comparison below sets a new element against one
  // that is still there.
  view.send("drawRect:", ZRRect{});
  EXPECT_FALSE(arrayItems(view.send("accessibilityElements")).front().isEqual(arrayItems(before).front()));
}

TEST_F(RingfriendsTest, WithoutTheFriendsNameTheGenericOpponentIsRead) {
  const Value c = competition(1, {}, {});
  // A value of the wrong type is used instead of none, which tests the cast to a string as well as
  // the fallback name.
  _accessibilitySetRetainedValue(c, Value(42), "kAXFriendDisplayNameForCompetition");  // not a string
  const Value view = graph(c);
  view.send("_accessibilityLoadAccessibilityInformation");
  const auto elements = arrayItems(view.send("accessibilityElements"));
  // Must be an ASSERT, since the next line reads element 0 and would run past the end of an empty
  // list.
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(plainText(elements[0].send("accessibilityValue")), "Your friend 0, you 0");
}

TEST_F(RingfriendsTest, AGraphWithoutDaysDateOrSizeHasNoElements) {
  struct Case {
    const char* name;
    int64_t days;
    ZRRect frame;
    bool dateOfWrongType;
  };
  // Each row breaks just one condition and keeps the others valid, so a failure points to the
  // condition that was missed.
  for (const Case& k : std::vector<Case>{{"no days", 0, makeRect(0, 0, 350, 80), false},
                                         {"no width", 7, makeRect(0, 0, 0, 80), false},
                                         {"no height", 7, makeRect(0, 0, 350, 0), false},
                                         {"start not a date", 7, makeRect(0, 0, 350, 80), true}}) {
    SCOPED_TRACE(k.name);
    const Value c = competition(k.days, {1}, {2});
    if (k.dateOfWrongType) c.send("setStartDate:", "2026-03-02");
    const Value view = graph(c, k.frame);
    // Puts an old element in place first. Without it the list would be nil from the start, and the
    // test would pass even if nothing were cleared.
    view.send("setAccessibilityElements:", makeArray({make("VLAccessibilityElement")}));
    view.send("_accessibilityLoadAccessibilityInformation");
    EXPECT_TRUE(view.send("accessibilityElements").isNil());
  }
  // A negative length is no part of the table because it ends differently: the guard lets -2
  // through, the loop makes no element, and an empty array is set where the other cases leave nil.
  const Value negative = graph(competition(-2, {}, {}));
  negative.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_TRUE(arrayItems(negative.send("accessibilityElements")).empty());
}

TEST_F(RingfriendsTest, ParticipantsReadTheirNameAndPointsOrWins) {
  struct Case {
    Value source;
    const char* value;
  };
  // Sources 0 and 1 give points and 2 gives wins, each with the number parsed to 1234. Source 3
  // and a missing configuration keep the displayed "1,234".
  for (const Case& k : std::vector<Case>{{int64_t{0}, "1234 points, 3 days"},
                                         {int64_t{1}, "1234 points, 3 days"},
                                         {int64_t{2}, "1234 wins, 3 days"},
                                         {int64_t{3}, "1,234, 3 days"},
                                         {Value(), "1,234, 3 days"}}) {
    SCOPED_TRACE(k.source.description());
    const Value view = participant("ANA Lima", "1,234", "3 days", k.source);
    EXPECT_TRUE(view.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(plainText(view.send("accessibilityLabel")), "ana lima");
    EXPECT_EQ(plainText(view.send("accessibilityValue")), k.value);
  }
  // The header has no data of its own, so real participant views are put in, and the expected text
  // runs through both categories.
  const Value header = hostObject("QZCompetitionScoreView",
                                  {{"_opponentScoreView", participant("Ana", "900", "Ahead", int64_t{0})},
                                   {"_myScoreView", participant("Me", "850", "Behind", int64_t{0})}});
  EXPECT_EQ(plainText(header.send("accessibilityLabel")), "ana, 900 points, Ahead, me, 850 points, Behind");
}

TEST_F(RingfriendsTest, TheBubbleIsOneButtonFramedByItsSubviews) {
  // A size of -1 by -1 makes the bubble's own frame useless, so the expected frame can only come
  // from the subviews: x from 10 to 110 and y from 10 to 70, that is 100 by 60.
  const Value bubble = vl::makeView("QZCompetitionMessageBubbleView", makeRect(0, 0, -1, -1));
  vl::addSubview(bubble, vl::makeView("VLView", makeRect(10, 10, 100, 20)));
  vl::addSubview(bubble, vl::makeView("VLView", makeRect(10, 40, 50, 30)));
  // The dump has a single line: neither subview may appear below the button.
  EXPECT_EQ(testkit::dumpElementTree(bubble),
            "QZCompetitionMessageBubbleView \"Competition message\" traits=button frame={10, 10, 100, 60}\n");
  EXPECT_TRUE(bubble.send("_accessibilityOverridesInvalidFrames").boolValue());
  // The detail view's one override is checked here too; it returns a constant and needs no set-up
  // beyond an empty view.
  EXPECT_TRUE(vl::makeView("QZCompetitionCufflingDetailView", ZRRect{})
                  .send("_accessibilityHitTestShouldFallbackToNearestChild")
                  .boolValue());
}

}  // namespace
