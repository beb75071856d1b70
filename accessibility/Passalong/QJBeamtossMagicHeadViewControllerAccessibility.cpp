// The pointing view: its name labels are left to the wheel, and each new
// second-label text becomes the wheel's status text and is announced once
// the host has shown it. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kController = "QJBeamtossMagicHeadViewController";

// Both status updates below go through here. The cast names the wheel's category and not its host
// class, because _axSetStatusText: is sent to the result.
Value wheelOf(const Value& controller) {
  return __VLAccessibilityCastAsSafeCategory("QJMagicHeadWheelViewAccessibility",
                                             controller.safeValueForKey("wheelView"));
}

AX_PLUGIN_CLASSES(registerMagicHeadViewController) {
  SafeCategoryBuilder("QJBeamtossMagicHeadViewControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass(kController, "VLViewController");
        m.validateClassHasInstanceMethod(kController, "nameLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod(kController, "nameLabel2", {"object", nullptr});
        m.validateClassHasInstanceMethod(kController, "secondLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod(kController, "resetSecondLabel", {"void", nullptr});
        m.validateClassHasInstanceMethod(kController, "setSecondLabelText:withTextColor:animated:completion:",
                                         {"void", "object", "object", "bool", "block", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        // Super runs first so that its own setup cannot undo the change to the three labels.
        c.super();
        for (const char* key : {"nameLabel", "nameLabel2", "secondLabel"})
          c.self().safeValueForKey(key).send("setIsAccessibilityElement:", false);
        return {};
      })
      .method("loadView", "void()", [](Call& c) -> Value {
        c.super();
        // The labels are reached through the controller after the host has loaded its view, so
        // this has to follow super.
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("setSecondLabelText:withTextColor:animated:completion:", "void(object, object, bool, block)", [](Call& c) -> Value {
        const Value text = c.arg(0);
        const Value completion = c.arg(3);
        // Takes the place of the host's completion block. Text and completion are captured by
        // value because the block can run after this method has returned.
        const Value wrapped = makeBlock([text, completion](const Args& args) -> Value {
          // Announced before the caller's completion runs, so a completion that sets another text
          // has its announcement come after this one.
          vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification, text);
          // The caller may pass no completion. Otherwise it gets the first argument unchanged, or
          // nil if the host passed none.
          if (!completion.isNil()) invokeBlock(completion, {args.empty() ? Value() : args[0]});
          return {};
        });
        // Text, colour and the animated flag pass through as they came; only the completion is
        // swapped.
        c.superWith(text, c.arg(1), c.arg(2), wrapped);
        // The wheel gets the text as soon as super returns, without waiting for the completion, so
        // during an animation its status can be ahead of the announcement.
        wheelOf(c.self()).send("_axSetStatusText:", text);
        return {};
      })
      .method("resetSecondLabel", "void()", [](Call& c) -> Value {
        c.super();
        // A nil text clears the wheel's status, and nothing is announced for a reset.
        wheelOf(c.self()).send("_axSetStatusText:", Value());
        return {};
      });
}

}  // namespace
