// A theatre's chevron button: its strings as the label (punctuation
// spoken), its showtimes in time order as the value; a button whose child is
// another chevron button speaks for that child. Main thread.
#include "accessibility/Cinemaline/Cinemaline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ax;

// Answers the first direct subview that is a chevron button or a subclass of it, and nil if there
// is none; deeper views are not searched.
Value proxyButton(const Value& button) {
  const Value cls = AXSafeClassFromString("OvessaMoviesChevronButton");
  // Without this return the class name below would be read from a nil class.
  if (cls.isNil()) return {};
  for (const Value& view : arrayItems(button.safeValueForKey("subviews")))
    if (view.isKindOfClass(cls.classObject()->name())) return view;
  return {};
}

Value buttonLabel(const Value& button) {
  // The child is asked through its own accessibilityLabel, so it looks for a proxy in turn, and
  // nested buttons end at the innermost one.
  const Value proxy = button.send("_accessibilityProxyChevronButton");
  if (!proxy.isNil()) return proxy.send("accessibilityLabel");
  Value accessory;
  // The cast turns anything that is not a string into nil, which makes it valid to dereference
  // text.string() inside.
  if (const Value text = __VLAccessibilityCastAsClass("QNString", button.safeValueForKey("accessoryString"));
      !text.isNil()) {
    auto spoken = AXAttributedString::make(*text.string());
    // The speech attributes are laid on the accessory text alone; the primary and secondary
    // strings are passed on as they are.
    spoken->setAttribute(VLAccessibilityTokenSpeakLiteralPunctuation, true);
    spoken->setAttribute(VLAccessibilityTokenIgnoreLeadingCommas, true);
    accessory = Value(spoken);
  }
  return __VLAXStringForVariables(
      {button.safeValueForKey("primaryString"), button.safeValueForKey("secondaryString"), accessory});
}

Value buttonValue(const Value& button) {
  const Value proxy = button.send("_accessibilityProxyChevronButton");
  if (!proxy.isNil()) return proxy.send("accessibilityValue");
  const Value list = button.safeValueForKey("showtimeListView");
  // A button without a showtime list has no value at all, while one with an empty list gets an
  // empty text at the end.
  if (list.isNil()) return {};
  struct Entry {
    std::optional<double> seconds;  // no date: after every dated showtime
    Value date;
  };
  std::vector<Entry> entries;
  for (const Value& showtime : arrayItems(list.safeValueForKey("showtimes"))) {
    // The path runs from a movie showtime through its calendar object to the date, the two getters
    // checked in the validations. Anything that is not a date becomes nil.
    const Value date = __VLAccessibilityCastAsClass("QNDate", showtime.safeValueForKeyPath("showtime.date"));
    entries.push_back({date.isNil() ? std::nullopt : std::optional(date.safeDoubleForKey("timeIntervalSinceReferenceDate")),
                       date});
  }
  // The sort is stable so that showtimes that compare equal keep the host's order. For 7:30, one
  // without a date and 5:00, the result is 5:00, 7:30 and then the one without.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // When either date is missing, a goes first only if it alone has one. Two undated entries are
    // therefore equal, which keeps the ordering valid for the sort, and neither optional is
    // dereferenced while empty.
    if (!a.seconds || !b.seconds) return a.seconds.has_value() && !b.seconds.has_value();
    return *a.seconds < *b.seconds;
  });
  std::string value;
  for (const Entry& e : entries) {
    const std::string text = AXDateStringForFormat(e.date, "jjmma");
    // An entry with no text is skipped before the separator is added, so no stray comma is left in
    // the value.
    if (text.empty()) continue;
    if (!value.empty()) value += ", ";
    value += text;
  }
  return Value(value);
}

AX_PLUGIN_CLASSES(registerChevronButton) {
  SafeCategoryBuilder("OvessaMoviesChevronButtonAccessibility", "OvessaMoviesChevronButton")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("OvessaMoviesChevronButton", "primaryString", {"object", nullptr});
        m.validateClassHasInstanceMethod("OvessaMoviesChevronButton", "secondaryString", {"object", nullptr});
        m.validateClassHasInstanceMethod("OvessaMoviesChevronButton", "accessoryString", {"object", nullptr});
        m.validateClassHasInstanceMethod("OvessaMoviesChevronButton", "showtimeListView", {"object", nullptr});
        m.validateClassHasInstanceMethod("OvessaMoviesShowtimeListView", "showtimes", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJMovieShowtime", "showtime", {"object", nullptr});
        m.validateClassHasInstanceMethod("FJCalendar", "date", {"object", nullptr});
      })
      .method("_accessibilityProxyChevronButton", "object()", [](Call& c) -> Value { return proxyButton(c.self()); })
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value {
                const Value& self = c.self();
                // One of the three is enough. A secondary or accessory string alone does not make
                // the button an element, though both are spoken once it is one.
                return !plainText(self.safeValueForKey("primaryString")).empty() ||
                       !self.safeValueForKey("showtimeListView").isNil() ||
                       !self.send("_accessibilityProxyChevronButton").isNil();
              })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return buttonLabel(c.self()); })
      .method("accessibilityValue", "object()", [](Call& c) -> Value { return buttonValue(c.self()); });
}

}  // namespace
