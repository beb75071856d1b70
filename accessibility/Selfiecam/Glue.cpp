// Glue (failover form) with the host checks that several categories rely
// on, and the bundle's localizer.
#include "accessibility/Selfiecam/Selfiecam.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

void checkHost(ValidationManager& m) {
  m.validateClassHasInstanceMethod("YNShelfTile", "isSelected", {"bool", nullptr});
  m.validateClassHasInstanceMethod("YNEffectsController", "takePicture:", {"void", "object", nullptr});
  m.validateClassHasInstanceMethod("CamCaptureDeviceInput", "device", {"object", nullptr});
  m.validateClassHasInstanceMethod("CamCaptureDevice", "position", {"int64", nullptr});
  m.validateClassHasInstanceMethod("YNFilter", "localizedName", {"object", nullptr});
  m.validateClassHasInstanceVariable("YNEffectsController", "_cameraController", "YVCaptureController");
  m.validateClassHasInstanceVariable("SelfiecamApplication", "_selfiecamController", "YNController");
  m.validateClassHasInstanceMethod("YVCaptureController", "_captureEngine", {"object", nullptr});
  m.validateClass("YNController");
  m.validateClassHasInstanceVariable("YNController", "_effectsController", "YNEffectsController");
  m.validateClassHasInstanceVariable("YNEffectsController", "_effectsView", "YNEffectsView");
  m.validateClassHasInstanceMethod("YNEffectsView", "currentEffect", {"object", nullptr});
  m.validateClassHasInstanceMethod("YNEffectsController", "_currentDevicePosition", {"int64", nullptr});
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXSelfiecamGlue", [] {
                             plugin::initializeFailover(sFailover, "AXSelfiecamGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(checkHost),
                                    plugin::preValidationHandler("YNControllerAccessibility", "Selfiecam", false),
                                    {},
                                    plugin::installationHandler({"YNControllerAccessibility", "YNShelfTileAccessibility",
                                                                 "YNEffectsViewAccessibility",
                                                                 "YNContainerViewAccessibility"})});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value axLocalizedString(const ax::Value& key) {
  static const ax::plugin::CachedBundle sBundle;
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXSelfiecamGlue"); }), key);
}
