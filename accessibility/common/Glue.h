#pragma once

#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/ValidationManager.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The glue of a plug-in: the class that the runtime calls once the bundle is
// loaded, the four handlers it hands to the validation manager, and the
// three guard forms of its accessibilityInitializeBundle. All on the host's
// main thread, except that the once-token form also tolerates concurrent
// first calls.
namespace ax::plugin {

using Handler = ValidationManager::Handler;

// V: runs the checks (if any) and answers YES.
Handler validationHandler(std::function<void(ValidationManager&)> checks = {});
// P: sets the validation target name and the override process name, then,
// when given, the debug-build flag; answers AXPerformValidationChecks().
Handler preValidationHandler(std::string targetName, std::string overrideProcessName,
                             std::optional<bool> debugBuild = std::nullopt);
// I: installs the categories in order, each with canInteractWithTargetClass YES.
Handler installationHandler(std::vector<std::string> categories);
// I of the installation-with-information-reload form: installs the
// categories in order, then tells the information loader
// setNeedsLoadAccessibilityInformation so that live objects reload.
Handler installationHandlerWithReload(std::vector<std::string> categories);

struct Handlers {
  Handler validation;
  Handler preValidation;
  Handler postValidation;  // empty: none
  Handler installation;
};
// Sends the four handlers to the shared validation manager.
void performValidations(const Handlers& handlers);

// Once-token form: the first call runs the pass; later calls, also
// concurrent ones (which wait for the first to finish), do nothing.
void initializeOnce(const ProcessValue& token, const std::function<void()>& pass);
// Failover form: when the failover slot is empty, runs the pass and stores a
// new instance of the glue class (before the pass when storeFirst).
void initializeFailover(const ProcessValue& failover, std::string_view glueClass, const std::function<void()>& pass,
                        bool storeFirst = false);

// Declares a glue class (a subclass of QNObject without instance
// variables) whose accessibilityInitializeBundle runs initialize. With
// bundlesAnswer set, the class implements accessibilityBundles and answers
// it (nil, or an array of bundle names).
struct GlueSpec {
  std::string name;
  std::function<void()> initialize;
  bool implementsBundles = false;
  Value bundlesAnswer = Value();
};
void defineGlueClass(const GlueSpec& spec);

}  // namespace ax::plugin
