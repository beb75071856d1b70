// Glue (once-token form, no host checks of its own) and the bundle's localizer.
#include "accessibility/Ringfriends/Ringfriends.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// Key of the one-time setup: the glue block hands this same token to initializeOnce on each run,
// so it must stay a single object with the lifetime of the process.
const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  // The name given here is looked up again by accessibilityLocalizedString to find the bundle.
  // Change both together, or the texts are no longer found.
  plugin::defineGlueClass({"AXRingfriendsGlue",
                           [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("AX Ringfriends", "AX Ringfriends", false),
                                    {},
                                    plugin::installationHandler({"QZCompetitionCufflingDetailViewAccessibility",
                                                                 "QZCompetitionMessageBubbleViewAccessibility",
                                                                 "QZCompetitionScoreViewAccessibility",
                                                                 "QZCompetitionGraphViewAccessibility",
                                                                 "QZCompetitionParticipantScoreViewAccessibility"})});
                             });
                           },
                           true});
}

}  // namespace

// Exported with C linkage, so the symbol carries no namespace. The C++ helpers below go through
// it, which leaves one place that decides on bundle and table.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXRingfriendsGlue"), key);
}

namespace ringfriends {

ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }

ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments) {
  const ax::Value format = localized(key);
  // Tested before stringOr() turns the Value into a plain string; after that a missing text could
  // no longer be told from a present one, and callers would get a string instead of nil.
  if (format.isNil()) return {};
  return ax::Value(ax::localizedStringWithFormat(format.stringOr(), arguments));
}

}  // namespace ringfriends
