// The attribution cell: a buy-tickets cell reads as the ticket link.
// Main thread.
#include "accessibility/Cinemaline/Cinemaline.h"

#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerAttributionCell) {
  SafeCategoryBuilder("OvessaMoviesAttributionCellAccessibility", "OvessaMoviesAttributionCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("OvessaMoviesAttributionCell", "_titleLabel", "VLLabel");
      })
      .method("isBuyTicketsCell", "bool()",
              [](Call& c) -> Value {
                const Value title = cinemaline::labelOf(c.self().safeValueForKey("_titleLabel"));
                // The title is compared with the localized text, so the table entry has to match
                // the wording the host shows in the same language.
                const Value buyTickets = cinemaline::localized("BUY_TICKETS_TITLE");
                // Both nil tests come first so that a cell without a title and a lookup without a
                // result cannot count as equal. The comparison is on the bare text.
                return !title.isNil() && !buyTickets.isNil() && plainText(title) == plainText(buyTickets);
              })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        // Any other attribution cell keeps the host's label.
        return c.self().send("isBuyTicketsCell").boolValue() ? cinemaline::localized("buy.tickets.fandango") : c.super();
      });
}

}  // namespace
