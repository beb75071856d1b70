// One participant's score: the lower-cased name as label, the points (or
// wins) and the secondary score as value. Main thread.
#include "accessibility/Ringfriends/Ringfriends.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Calendar.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// Sources of the primary score of the host's score configuration.
constexpr int64_t kSourceWins = 2;

AX_PLUGIN_CLASSES(registerParticipantScoreView) {
  // The label and value made here are also what the score header reads from its two participant
  // views, so a change in wording or order shows up there as well.
  SafeCategoryBuilder("QZCompetitionParticipantScoreViewAccessibility", "QZCompetitionParticipantScoreView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("QZCompetitionParticipantScoreView", "_nameLabel", "VLLabel");
        m.validateClassHasInstanceVariable("QZCompetitionParticipantScoreView", "_primaryScoreLabel", "VLLabel");
        m.validateClassHasInstanceVariable("QZCompetitionParticipantScoreView", "_secondaryScoreLabel", "VLLabel");
        m.validateClassHasInstanceVariable("QZCompetitionParticipantScoreView", "_configuration",
                                           "QZCompetitionScoreViewConfiguration");
        // The getter is checked as a 64-bit integer because the points label compares its result
        // with fixed numbers.
        m.validateClassHasInstanceMethod("QZCompetitionScoreViewConfiguration", "primaryScoreSource", {"int64", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value name = c.self().send("_accessibilityStringForLabelKeyValues:", "_nameLabel");
        // A missing name ends here with a nil label; "ANA Lima" goes on and becomes "ana lima".
        if (name.isNil()) return {};
        return Value(plainText(name)).send("localizedLowercaseString");
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        // Points come first, then the secondary score, joined into one text such as "1234 points,
        // 3 days".
        return __VLAXStringForVariables({c.self().send("_accessibilityPointsLabel"),
                                         c.self().safeValueForKey("_secondaryScoreLabel").send("accessibilityLabel")});
      })
      .method("_accessibilityPointsLabel", "object()", [](Call& c) -> Value {
        const Value primary = __VLAccessibilityCastAsClass("VLLabel", c.self().safeValueForKey("_primaryScoreLabel"));
        // The score is taken back from the displayed text, so "1,234" has to lose its grouping and
        // become 1234 before it can serve as a count in the localized formats.
        const int64_t score = AXIntegerValueFromString(primary.send("text"));
        const Value configuration = c.self().safeValueForKey("_configuration");
        // Without this test a missing configuration whose source reads as 0 would be announced as
        // points.
        if (!configuration.isNil()) {
          const int64_t source = configuration.safeIntegerForKey("primaryScoreSource");
          // Sources 0 and 1 are both worded as points: a shown "900" is read as "900 points".
          if (source == 0 || source == 1) return ringfriends::localizedFormat("competition.points.count", {Value(score)});
          if (source == kSourceWins) return ringfriends::localizedFormat("competition.wins.count", {Value(score)});
        }
        // Reached without a configuration or with another source, such as 3. The label's own text
        // is then read unchanged, "1,234" with its comma and no unit.
        return primary.send("accessibilityLabel");
      });
}

}  // namespace
