// The earbud fit test: the play button reads as playing or in progress and is
// dimmed while the buds are out, the two results read as one element, and
// focus follows the test: to the header while a test runs or the buds are
// out, else to the play button. Main thread; the attribute blocks hold the
// controller weakly.
#include "accessibility/Pairingsetup/Pairingsetup.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using pairingsetup::localizedEarbud;

// Hooks the fit test controller in two ways: blocks that compute traits and labels, and overrides
// that move focus after the host has handled an event. Loading the accessibility information
// installs the blocks, and viewWillAppear triggers that load again. Starting a test or a change of
// the in-ear status goes through updateFocus, which picks the header or the play button, while a
// new seal value goes straight to the header. Blocks and focus choice read the same two controller
// flags, _testActive and _budsInEar, at the moment they run, so no copy of them can go stale.
constexpr const char* kController = "ZPDFitTestController";

void setFitTestBlocks(const Value& controller) {
  const Value button = __VLAccessibilityCastAsClass("VLButton", controller.safeValueForKey("_playButton"));
  const Value left = __VLAccessibilityCastAsClass("VLLabel", controller.safeValueForKey("_leftBudResultLabel"));
  const Value right = __VLAccessibilityCastAsClass("VLLabel", controller.safeValueForKey("_rightBudResultLabel"));
  const Value welcome =
      __VLAccessibilitySafeClass("QYWelcomeController", controller.safeValueForKey("_fitTestController"));
  const Value results = __VLAccessibilityCastAsClass("VLView", welcome.safeValueForKey("contentView"));
  // All five views are resolved before anything is set, so a missing one leaves both the button
  // and the results untouched. The next viewWillAppear tries again.
  if (button.isNil() || left.isNil() || right.isNil() || welcome.isNil() || results.isNil()) return;

  // The controller holds the button and the button holds its blocks; a strong capture would close
  // that circle and keep the controller alive.
  const WeakRef weak(controller.object());
  button.send("_setAccessibilityTraitsBlock:", makeBlock([weak](const Args&) -> Value {
                const Value c(weak.lock());
                // Built from scratch at each query: buds in the ears give the button trait alone,
                // buds out give button and not enabled together.
                uint64_t traits = vl::VLAccessibilityTraitButton;
                if (!c.safeBoolForKey("_budsInEar")) traits |= vl::VLAccessibilityTraitNotEnabled;
                return traits;
              }));
  button.send("_setAccessibilityLabelBlock:", makeBlock([weak](const Args&) -> Value {
                const Value c(weak.lock());
                return localizedEarbud(c.safeBoolForKey("_testActive") ? "fit.test.button.in.progress"
                                                                       : "fit.test.button.play");
              }));
  // The container becomes the element in place of its two labels, so the label block below has to
  // supply both names and both results.
  results.send("setIsAccessibilityElement:", true);
  // Captures the two labels, not the controller, and asks them when read, so a result that changes
  // later is picked up without setting the block again. The order is left name, left result, right
  // name, right result.
  results.send("_setAccessibilityLabelBlock:", makeBlock([left, right](const Args&) -> Value {
                 return __VLAXStringForVariables({localizedEarbud("left.earpetal"), left.send("accessibilityLabel"),
                                                  localizedEarbud("right.earpetal"), right.send("accessibilityLabel")});
               }));
}

// Calls the host first so that the follow-up sees the state the host has just written; updateFocus
// after startFitTest, for example, reads _testActive. The selector is sent to the controller
// itself and so reaches the methods added below. It returns an empty value, which suits only void
// methods.
Value afterHostThen(Call& c, const char* selector) {
  c.super();
  c.self().send(selector);
  return {};
}

AX_PLUGIN_CLASSES(registerFitTestController) {
  SafeCategoryBuilder("ZPDFitTestControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kController, "startFitTest", {"void", nullptr});
        m.validateClassHasInstanceMethod(kController, "inEarStatusChanged:", {"void", "object", nullptr});
        m.validateClassHasInstanceMethod(kController, "sealValueChanged:", {"void", "object", nullptr});
        m.validateClassHasInstanceVariable(kController, "_playButton", "QYTrayButton");
        m.validateClassHasInstanceVariable(kController, "_testActive", "bool");
        m.validateClassHasInstanceVariable(kController, "_budsInEar", "bool");
        // The field is declared as QYTrayButton but the code casts it to VLButton; this check ties
        // the two together.
        m.validateClassIsKindOfClass("QYTrayButton", "VLButton");
        // This and the next check cover the steps headerView and headerLabel of the key path that
        // focusHeader follows.
        m.validateClassHasInstanceMethod("QYWelcomeController", "headerView", {"object", nullptr});
        m.validateClassHasInstanceMethod("QYHeaderView", "headerLabel", {"object", nullptr});
        m.validateClassIsKindOfClass("QYTemplateLabel", "VLLabel");
        m.validateClassHasInstanceVariable(kController, "_leftBudResultLabel", "VLLabel");
        m.validateClassHasInstanceVariable(kController, "_rightBudResultLabel", "VLLabel");
        m.validateClassHasInstanceVariable(kController, "_fitTestController", "QYWelcomeController");
        m.validateClassIsKindOfClass("QYWelcomeController", "VLViewController");
        m.validateClassHasInstanceMethod("QYWelcomeController", "contentView", {"object", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        setFitTestBlocks(c.self());
        return {};
      })
      .method("viewWillAppear", "void()", [](Call& c) -> Value { return afterHostThen(c, "_accessibilityLoadAccessibilityInformation"); })
      .method("startFitTest", "void()", [](Call& c) -> Value { return afterHostThen(c, "updateFocus"); })
      .method("inEarStatusChanged:", "void(object)", [](Call& c) -> Value { return afterHostThen(c, "updateFocus"); })
      .method("sealValueChanged:", "void(object)", [](Call& c) -> Value { return afterHostThen(c, "focusHeader"); })
      .method("updateFocus", "void()", [](Call& c) -> Value {
        // A running test wins whatever the buds report. Only with _testActive false and _budsInEar
        // true does focus go to the play button, which is also the state in which the button is
        // not dimmed.
        if (c.self().safeBoolForKey("_testActive") || !c.self().safeBoolForKey("_budsInEar"))
          c.self().send("focusHeader");
        else
          c.self().send("focusPlayButton");
        return {};
      })
      .method("focusPlayButton", "void()", [](Call& c) -> Value {
        vl::VLAccessibilityPostNotification(
            vl::VLAccessibilityScreenChangedNotification,
            __VLAccessibilityCastAsClass("VLButton", c.self().safeValueForKey("_playButton")));
        return {};
      })
      .method("focusHeader", "void()", [](Call& c) -> Value {
        const Value header = __VLAccessibilityCastAsClass(
            "VLLabel", c.self().safeValueForKeyPath("_fitTestController.headerView.headerLabel"));
        // When the header already has focus there is nowhere to move it, so its current text is
        // spoken directly. That is how a second seal value in a row is still heard while the user
        // stays on the header.
        if (header.send("accessibilityElementIsFocused").boolValue())
          vl::VLAccessibilitySpeak(header.send("text"));
        else
          vl::VLAccessibilityPostNotification(vl::VLAccessibilityScreenChangedNotification, header);
        return {};
      });
}

}  // namespace
