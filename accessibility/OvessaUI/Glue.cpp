// Glue (once-token form, host checks in the validation block) and the
// bundle's localizer, which keeps the glue class's bundle once found.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

// The token is shared by all init messages in the process, so the block in initializeOnce, and
// with it validation and installation, runs for the first message only.
const ProcessValue sOnce;
const plugin::CachedBundle sBundle;

// These are the host members that the categories in Labels.cpp and StatusView.cpp override or read
// by key. The sash and status view categories add further checks of their own, so a newly used
// member can be listed in either place.
void hostChecks(ValidationManager& m) {
  m.validateClassIsKindOfClass("OvessaUIContentButton", "VLButton");
  m.validateClassHasInstanceMethod("OvessaUIReusableHeaderView", "titleText", {"object", nullptr});
  m.validateClassHasInstanceMethod("OvessaUIReusableHeaderView", "snippetViewController", {"object", nullptr});
  // The list gives the return type first, then the argument types, and ends with nullptr: setMode:
  // returns void and takes one int64.
  m.validateClassHasInstanceMethod("OvessaUIOvessaStatusView", "setMode:", {"void", "int64", nullptr});
  m.validateClassHasInstanceMethod("OvessaUISnippetViewController", "headerPunchOut", {"object", nullptr});
  m.validateClassHasInstanceMethod("OvessaUIReusableSubtitledHeaderView", "subtitleText", {"object", nullptr});
  m.validateClassHasInstanceVariable("OvessaUIReviewItemCell", "_commentLabel", "VLLabel");
  m.validateClassHasInstanceVariable("OvessaUIReviewItemCell", "_authorLabel", "VLLabel");
  m.validateClassHasInstanceVariable("OvessaUIReviewItemCell", "_ratingView", "VLView");
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"OvessaUFrameworkUIGlue", [] {
                             plugin::initializeOnce(sOnce, [] {
                               // The third handler is left empty; the others supply the host
                               // checks, the pass's names and the categories to install. Each
                               // installed name has to match the first argument of a
                               // SafeCategoryBuilder in Labels.cpp or StatusView.cpp.
                               plugin::performValidations(
                                   {plugin::validationHandler(hostChecks),
                                    plugin::preValidationHandler("Ovessa UI Framework AX Bundle", "Ovessa UI Framework"),
                                    {},
                                    plugin::installationHandler({"OvessaUIContentButtonAccessibility",
                                                                 "OvessaUIReusableHeaderViewAccessibility",
                                                                 "OvessaUIOvessaStatusViewAccessibility",
                                                                 "OvessaUIHelpButtonAccessibility",
                                                                 "OvessaUIReviewItemCellAccessibility",
                                                                 "OvessaUIReusableSubtitledHeaderViewAccessibility",
                                                                 "OvessaUIAudioRoutePickerButtonAccessibility",
                                                                 "OvessaUISashViewAccessibility",
                                                                 "OvessaUISnippetControllerCellAccessibility",
                                                                 "OvessaUIZellObjectControllerCellAccessibility"})});
                             });
                           }});
}

}  // namespace

// Labels.cpp and StatusView.cpp declare this function themselves instead of including a header.
// With C linkage the linker does not compare parameter types, so a change to the signature has to
// be made in all three places.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  // The bundle is found through the glue class, so this name must stay the same as the one given
  // to defineGlueClass above.
  const ax::Value bundle = sBundle.get([] { return ax::plugin::bundleOfClass("OvessaUFrameworkUIGlue"); });
  return ax::plugin::localizedString(bundle, key, "OvessaUIAccessibility");
}
