// The enrolment view: its tutorial movie is one described element, and the
// raise/lower guidance is announced whenever its text changes while shown.
// Main thread.
#include "accessibility/Printgate/Printgate.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using printgate::localized;

// Only the address of this constant matters: it is the key for the text last announced by a view.
const char kLastSpokenGuidance = 0;

constexpr const char* kView = "DQUITamblorEnrollView";

AX_PLUGIN_CLASSES(registerEnrollView) {
  SafeCategoryBuilder("DQUITamblorEnrollViewAccessibility", kView)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable(kView, "_tutorialMovieView", "DQUITamblorMovieLoopView");
        m.validateClassHasInstanceVariable(kView, "_repositionPhoneLabel", "VLLabel");
        m.validateClassHasInstanceMethod(kView, "state", {"int32", nullptr});
        m.validateClassHasInstanceMethod(kView, "_updateRaiseLowerGuidanceLabelIfNeededForPitch:", {"void", "double", nullptr});
      })
      .method("init", "object()", [](Call& c) -> Value {
        // The rest works on the object that super returned and hands it on, because an initializer
        // may return a different one than it was called on.
        Value view = c.super();
        view.send("_accessibilityLoadAccessibilityInformation");
        return view;
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value movie = c.self().safeValueForKey("_tutorialMovieView");
        movie.send("setIsAccessibilityElement:", true);
        movie.send("setAccessibilityLabel:", localized("tamblor.tutorial.movie.description"));
        return {};
      })
      .method("_updateRaiseLowerGuidanceLabelIfNeededForPitch:", "void(double)", [](Call& c) -> Value {
        // The host writes the new label text here, so reading the label any earlier would yield
        // the previous guidance.
        c.super();
        const Value view = c.self();
        // State 4 is the only one in which guidance is announced. Any other state forgets the
        // remembered text, so the same sentence is spoken again once state 4 returns.
        if (view.safeIntForKey("_state") != 4) {
          __VLAccessibilitySetAssociatedObject(view, &kLastSpokenGuidance, Value());
          return {};
        }
        const Value guidance = view.send("_accessibilityStringForLabelKeyValues:", "_repositionPhoneLabel");
        const std::string text = plainText(guidance);
        // Pitch updates can repeat without changing the text: two updates that both say "Lower
        // your device" give one announcement. Empty text is skipped without touching the
        // remembered one.
        if (text.empty() || __VLAccessibilityGetAssociatedObject(view, &kLastSpokenGuidance).isEqual(Value(text)))
          return {};
        // The comparison works on plain text, while the announcement below receives the guidance
        // value as it was read.
        __VLAccessibilitySetAssociatedObject(view, &kLastSpokenGuidance, Value(text));
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification, guidance);
        return {};
      });
}

}  // namespace
