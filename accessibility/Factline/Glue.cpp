// Glue (once-token form, host checks in the validation block) and the
// bundle's localizer (the glue class's bundle, standard table).
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

void hostChecks(ValidationManager& m) {
  m.validateClassHasInstanceMethod("FJAnswerSnippet", "answers", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJAnswerObject", "title", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJAnswerObject", "lines", {"object", nullptr});
  m.validateClassHasInstanceMethod("FJAnswerObjectLine", "text", {"object", nullptr});
  m.validateClassHasInstanceVariable("WADetailedSnippetViewController", "_answerViews", "QNMutableArray");
  m.validateClass("WATextHeaderView");
  m.validateClass("WAImageView");
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXWAAnswerGlue",
                           [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(hostChecks),
                                    plugin::preValidationHandler("Ovessa Wolfram Alpha AX Bundle", "Ovessa Wolfram Alpha"),
                                    {},
                                    plugin::installationHandler({"WADetailedSnippetViewControllerAccessibility",
                                                                 "WAAttributionViewAccessibility"})});
                             });
                           },
                           true, ax::Value()});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXWAAnswerGlue"), key);
}
