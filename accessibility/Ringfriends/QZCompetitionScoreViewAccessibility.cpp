// The score header: the opponent's score view, then the user's, each as
// its label and value. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerScoreView) {
  SafeCategoryBuilder("QZCompetitionScoreViewAccessibility", "QZCompetitionScoreView")
      .validations([](ValidationManager& m) {
        // Both variables are fetched by name when the label is built, so the names and the class
        // checked here must agree with those lookups.
        m.validateClassHasInstanceVariable("QZCompetitionScoreView", "_opponentScoreView",
                                           "QZCompetitionParticipantScoreView");
        m.validateClassHasInstanceVariable("QZCompetitionScoreView", "_myScoreView", "QZCompetitionParticipantScoreView");
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value opponent = c.self().safeValueForKey("_opponentScoreView");
        const Value mine = c.self().safeValueForKey("_myScoreView");
        // Asks the participant views for their finished texts and does not read their labels
        // again, so the wording is decided in one place. A result is "ana, 900 points, Ahead, me,
        // 850 points, Behind".
        return __VLAXStringForVariables({opponent.send("accessibilityLabel"), opponent.send("accessibilityValue"),
                                         mine.send("accessibilityLabel"), mine.send("accessibilityValue")});
      });
}

}  // namespace
