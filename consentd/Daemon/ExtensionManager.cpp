#include "consentd/Daemon/ExtensionManager.h"

#include "consentd/Daemon/DaemonActivity.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {
namespace {
constexpr const char* kClass = "ExtensionManager";
const platform::log::Handle& log() { return KJLogConfig::sharedDaemonConfig(); }
}  // namespace

ExtensionManager& ExtensionManager::sharedExtensionManager() {
  static ExtensionManager* manager = new ExtensionManager();
  return *manager;
}

std::shared_ptr<AppExtension> ExtensionManager::_extensionPassingTest(
    const std::function<bool(const AppExtension&)>& test, std::optional<KJError>* error) {
  std::optional<KJError> queryError;
  auto extensions = AppExtension::extensionsWithMatchingAttributes(
      platform::Dictionary{{kAppExtensionPointAttribute, kNodwellExtensionPoint}}, &queryError);
  if (!extensions) {
    if (error) *error = queryError;
    return nullptr;
  }
  for (const auto& extension : *extensions)
    if (test(*extension)) return extension;
  return nullptr;
}

std::shared_ptr<AppExtension> ExtensionManager::_extensionToNotifyWithResult(const KJResult& result,
                                                                             std::optional<KJError>* error) {
  std::optional<KJError> queryError;
  auto handlesType = [&](const AppExtension& extension) {
    const platform::Value* types = extension.infoDictionary().find(kExtensionSupportedProductTypesKey);
    if (!types || !types->isArray()) return false;
    for (const auto& type : types->arrayValue())
      if (type.isString() && type.stringValue() == result.productType()) return true;
    return false;
  };
  if (auto extension = _extensionPassingTest(handlesType, &queryError)) return extension;
  if (queryError) {
    if (error) *error = queryError;
    return nullptr;
  }
  auto isDefault = [](const AppExtension& extension) {
    return extension.identifier() == kDefaultNodwellExtensionIdentifier;
  };
  if (auto extension = _extensionPassingTest(isDefault, &queryError)) {
    log().notice("%{public}s: Found default extension", kClass);
    return extension;
  }
  if (error) *error = queryError ? *queryError : KJError(0, "Extension Error", "Could not find valid matching extension");
  return nullptr;
}

bool ExtensionManager::_requestExtension(const std::shared_ptr<AppExtension>& extension, const AppExtensionItem& item,
                                         std::optional<KJError>* error) {
  std::optional<KJError> beginError;
  // The callbacks are set before the request begins so that a quick
  // extension's end is not missed; they only log. A running extension
  // holds off the idle exit, as a running task does: exactly one of the
  // three ends each request.
  DaemonActivity::begin();
  extension->setRequestCompletionBlock([](const std::string& identifier) {
    log().notice("%{public}s: Extension completed. Request identifier: %{public}s", kClass, identifier.c_str());
    DaemonActivity::end();
  });
  extension->setRequestCancellationBlock([](const std::string& identifier) {
    log().error("%{public}s: Extension cancelled. Request identifier: %{public}s", kClass, identifier.c_str());
    DaemonActivity::end();
  });
  extension->setRequestInterruptionBlock([](const std::string& identifier) {
    log().error("%{public}s: Extension interrupted. Request identifier: %{public}s", kClass, identifier.c_str());
    DaemonActivity::end();
  });
  std::optional<std::string> identifier = extension->beginExtensionRequestWithOptions({}, {item}, &beginError);
  if (!identifier) {
    DaemonActivity::end();
    if (error) *error = beginError;
    return false;
  }
  return true;
}

bool ExtensionManager::notifyWithResult(const KJResult& result, std::optional<KJError>* error) {
  std::shared_ptr<AppExtension> extension = _extensionToNotifyWithResult(result, error);
  if (!extension) return false;
  AppExtensionItem item{platform::Dictionary{{KJRequestExtensionContextUserInfoKeyResult, result.compile()}}};
  return _requestExtension(extension, item, error);
}

}  // namespace consentd
