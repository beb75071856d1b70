// One showtime: time and type, selected while the host shows it selected or
// highlighted. Main thread.
#include "accessibility/Cinemaline/Cinemaline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Only the addresses of these two constants matter, as keys for the associated flags. They must
// remain two separate objects: with a shared key, setting the highlight would overwrite the
// selection.
const char kSelectedKey = 0;
const char kHighlightedKey = 0;

AX_PLUGIN_CLASSES(registerIndividualShowtimeView) {
  SafeCategoryBuilder("OvessaMoviesIndividualShowtimeViewAccessibility", "OvessaMoviesIndividualShowtimeView")
      .validations([](ValidationManager& m) {
        // The two setters are checked because the overrides below are the place where the flags
        // are brought up to date.
        m.validateClassHasInstanceMethod("OvessaMoviesIndividualShowtimeView", "setSelected:", {"void", "bool", nullptr});
        m.validateClassHasInstanceMethod("OvessaMoviesIndividualShowtimeView", "setHighlighted:", {"void", "bool", nullptr});
        m.validateClassHasInstanceVariable("OvessaMoviesIndividualShowtimeView", "_timeLabel", "VLLabel");
        m.validateClassHasInstanceVariable("OvessaMoviesIndividualShowtimeView", "_showtimeTypeLabel", "VLLabel");
      })
      .method("accessibilityIsShowtimeSelected", "bool()",
              [](Call& c) -> Value { return __VLAccessibilityGetAssociatedBool(c.self(), &kSelectedKey); })
      .method("setAccessibilityShowtimeSelected:", "void(bool)",
              [](Call& c) -> Value {
                // The flag is kept on the view itself, so each showtime has its own state.
                __VLAccessibilitySetAssociatedBool(c.self(), &kSelectedKey, c.arg(0).boolValue());
                return {};
              })
      .method("accessibilityIsShowtimeHighlighted", "bool()",
              [](Call& c) -> Value { return __VLAccessibilityGetAssociatedBool(c.self(), &kHighlightedKey); })
      .method("setAccessibilityShowtimeHighlighted:", "void(bool)",
              [](Call& c) -> Value {
                __VLAccessibilitySetAssociatedBool(c.self(), &kHighlightedKey, c.arg(0).boolValue());
                return {};
              })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value {
                // Both parts are read from the labels at each request, so a view reused for
                // another showtime needs no update here.
                return __VLAXStringForVariables({cinemaline::labelOf(c.self().safeValueForKey("_timeLabel")),
                                                 cinemaline::labelOf(c.self().safeValueForKey("_showtimeTypeLabel"))});
              })
      .method("accessibilityTraits", "uint64()",
              [](Call& c) -> Value {
                const Value& self = c.self();
                // Either flag is enough, and as they are stored apart, the end of a highlight does
                // not undo a selection: with selected true and highlighted going from true to
                // false, the view still reads as selected.
                if (self.send("accessibilityIsShowtimeSelected").boolValue() ||
                    self.send("accessibilityIsShowtimeHighlighted").boolValue())
                  return vl::VLAccessibilityTraitSelected;
                return c.super();
              })
      .method("setSelected:", "void(bool)",
              [](Call& c) -> Value {
                // The host's setter still has to run, or the view would no longer change its look.
                // The flag then takes the value that was passed in, not one read back from the
                // host.
                c.super();
                c.self().send("setAccessibilityShowtimeSelected:", c.arg(0).boolValue());
                return {};
              })
      .method("setHighlighted:", "void(bool)", [](Call& c) -> Value {
        // Works as setSelected: does, with the flag of its own key.
        c.super();
        c.self().send("setAccessibilityShowtimeHighlighted:", c.arg(0).boolValue());
        return {};
      });
}

}  // namespace
