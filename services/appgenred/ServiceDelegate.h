#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ipc/Connection.h"
#include "services/appgenred/Categories_Service.h"

// The listener delegate of "com.orvane.appgenred": accepts every client and
// exports the one shared Categories_Service to it, recording the client's
// bundle identifier for that connection (its requests' traffic is
// attributed to it). Accept runs on the listener's queue; the exported
// methods run on the connections' queue and hand over to the service's.
class ServiceDelegate {
 public:
  using CallingProcessResolver = std::function<std::optional<std::string>(const platform::ipc::Connection&)>;

  explicit ServiceDelegate(std::shared_ptr<ZHCache> cachedCategories,
                           CallingProcessResolver resolver = callingProcessOfConnection);

  bool listenerShouldAcceptNewConnection(const std::shared_ptr<platform::ipc::Connection>& connection);

  // True when the client's entitlement is a number (or boolean) that is true.
  static bool hasEntitlement(std::string_view name, const platform::ipc::Connection& connection);

  // The bundle identifier of the bundle folder that holds an executable
  // ("ZBBundleIdentifier" of its "Info.plist"), or nullopt.
  static std::optional<std::string> bundleIdentifierForExecutable(const std::string& executablePath);
  static std::optional<std::string> callingProcessOfConnection(const platform::ipc::Connection& connection);

  const std::shared_ptr<Categories_Service>& sharedZyphlinkService() const { return fSharedZyphlinkService; }

 private:
  std::shared_ptr<Categories_Service> fSharedZyphlinkService;
  CallingProcessResolver fResolver;
  platform::dispatch::Queue fConnectionQueue;
};
