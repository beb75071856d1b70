#include "accessibility/common/Glue.h"

#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Object.h"

#include <mutex>

namespace ax::plugin {

Handler validationHandler(std::function<void(ValidationManager&)> checks) {
  return [checks = std::move(checks)](ValidationManager& m) {
    if (checks) checks(m);
    return true;
  };
}

Handler preValidationHandler(std::string targetName, std::string overrideProcessName, std::optional<bool> debugBuild) {
  return [=](ValidationManager& m) {
    m.setValidationTargetName(targetName);
    m.setOverrideProcessName(overrideProcessName);
    if (debugBuild) m.setDebugBuild(*debugBuild);
    return AXPerformValidationChecks();
  };
}

Handler installationHandler(std::vector<std::string> categories) {
  return [categories = std::move(categories)](ValidationManager& m) {
    for (const std::string& category : categories) m.installSafeCategory(category, true);
    return true;
  };
}

Handler installationHandlerWithReload(std::vector<std::string> categories) {
  return [install = installationHandler(std::move(categories))](ValidationManager& m) {
    install(m);
    VLAccessibilityInformationLoader::shared().setNeedsLoadAccessibilityInformation();
    return true;
  };
}

void performValidations(const Handlers& h) {
  ValidationManager::sharedInstance().performValidations(h.validation, h.preValidation, h.postValidation,
                                                         h.installation);
}

void initializeOnce(const ProcessValue& token, const std::function<void()>& pass) {
  Runtime& rt = Runtime::current();
  // Held for the whole first run, so a concurrent caller waits for it; the
  // token is set first, so a call made from inside the pass returns at once.
  std::lock_guard lock(rt.processMutex());
  if (token.get().boolValue()) return;
  token.set(true);
  pass();
}

void initializeFailover(const ProcessValue& failover, std::string_view glueClass, const std::function<void()>& pass,
                        bool storeFirst) {
  if (!failover.get().isNil()) return;
  if (storeFirst) failover.set(make(glueClass));
  pass();
  if (!storeFirst) failover.set(make(glueClass));
}

void defineGlueClass(const GlueSpec& spec) {
  ClassBuilder glue(spec.name, "QNObject");
  auto initialize = spec.initialize;
  glue.classMethod("accessibilityInitializeBundle", "void()", [initialize](Call&) -> Value {
    if (initialize) initialize();
    return {};
  });
  if (spec.implementsBundles) {
    Value answer = spec.bundlesAnswer;
    glue.classMethod("accessibilityBundles", "object()", [answer](Call&) -> Value { return answer; });
  }
}

}  // namespace ax::plugin
