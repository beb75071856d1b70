// A chevron cell speaks for its chevron button while that button takes no
// touches itself (chevronButtonIsDimmed answers the button's
// userInteractionEnabled). Main thread.
#include "accessibility/Cinemaline/Cinemaline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// The four overrides below all branch on this one answer and must keep doing so: with true the
// button takes touches and the cell keeps the host's behaviour, with false the cell is the element
// and speaks in the button's place.
bool dimmed(const Value& cell) { return cell.send("chevronButtonIsDimmed").boolValue(); }

AX_PLUGIN_CLASSES(registerChevronCell) {
  SafeCategoryBuilder("OvessaMoviesChevronCellAccessibility", "OvessaMoviesChevronCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("OvessaMoviesChevronCell", "chevronButton", {"object", nullptr});
      })
      .method("chevronButtonIsDimmed", "bool()",
              [](Call& c) -> Value {
                return c.self().safeValueForKey("chevronButton").safeBoolForKey("userInteractionEnabled");
              })
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value { return dimmed(c.self()) ? c.super() : Value(true); })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value {
                // The button is asked by message, so the cell gets the label its category builds,
                // including that of a nested chevron button.
                return dimmed(c.self()) ? c.super()
                                        : c.self().safeValueForKey("chevronButton").send("accessibilityLabel");
              })
      .method("accessibilityValue", "object()",
              [](Call& c) -> Value {
                // In the same way this brings over the showtimes in time order.
                return dimmed(c.self()) ? c.super()
                                        : c.self().safeValueForKey("chevronButton").send("accessibilityValue");
              })
      .method("accessibilityHint", "object()", [](Call& c) -> Value {
        // The hint is the cell's own localized text and is not taken from the button.
        return dimmed(c.self()) ? c.super() : cinemaline::localized("chevron.cell.hint");
      });
}

}  // namespace
