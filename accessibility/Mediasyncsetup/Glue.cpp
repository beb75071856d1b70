// Glue (failover form; the footer view's host members are checked here).
// The plug-in reads no strings.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXMediasyncsetupUIGlue", [] {
                             plugin::initializeFailover(sFailover, "AXMediasyncsetupUIGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler([](ValidationManager& m) {
                                      m.validateClassIsKindOfClass("SyncFooterView", "VLView");
                                      m.validateClassHasInstanceMethod("SyncFooterView", "updateProgress: dataSource:",
                                                                       {"bool", "object", "object", nullptr});
                                    }),
                                    plugin::preValidationHandler("Tidesync AX Bundle", "Tidesync"),
                                    {},
                                    plugin::installationHandler({"SyncFooterViewAccessibility"})});
                             });
                           }});
}

}  // namespace
