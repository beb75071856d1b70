// Glue (failover form, the instance stored after validation), the bundle's
// localizer under the app's name and the helpers.
#include "accessibility/Avatarface/Avatarface.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXKelpwingGlue",
                           [] {
                             // Sending the initializer again does not repeat the validations; the
                             // tests check that the count stays at 1.
                             plugin::initializeFailover(sFailover, "AXKelpwingGlue", [] {
                               // Names the five safe categories to install. AX_AvatarCarousel is
                               // not among them because it is a class of its own, not a category
                               // on a host class. The tests compare this list in order, so a
                               // change here needs the same change there.
                               plugin::performValidations({plugin::validationHandler(),
                                                           plugin::preValidationHandler("Avatarface AX", "Avatarface"),
                                                           {},
                                                           plugin::installationHandler({
                                                               "MessagesViewControllerAccessibility",
                                                               "PuppetCollectionViewControllerAccessibility",
                                                               "PuppetCollectionViewCellAccessibility",
                                                               "RecordButtonAccessibility",
                                                               "LaunchViewControllerAccessibility",
                                                           })});
                             });
                           },
                           true, Value()});
}

}  // namespace

// Finds the bundle through the glue class, so the name must match the one registered above.
extern "C" AX_EXPORT ax::Value accessibilityKelpwingLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXKelpwingGlue"), key);
}

namespace avatarface {

ax::Value localized(std::string_view key) { return accessibilityKelpwingLocalizedString(ax::Value(key)); }

// The result is used as a cell label and as the first part of the carousel's value.
ax::Value avatarDescription(const ax::Value& record) {
  const ax::Value utilities = ax::AXSafeClassFromString("AXUIAvatarUtilities");
  // One test covers both a class that is not loaded and a class without this method.
  if (!utilities.respondsToSelector("descriptionForAvatarWithRecord:includeVideoPrefix:")) return {};
  // A nil record is passed on as it is, so the utility decides what is said for it.
  return utilities.send("descriptionForAvatarWithRecord:includeVideoPrefix:", record, false);
}

}  // namespace avatarface
