/*
 * Takes in client connections and turns their messages into calls on one shared service object. On
 * accept, the client's bundle identifier is worked out once and captured by both exported
 * handlers, so later requests don't resolve it again. A handler unpacks the message's arguments
 * and hands the service a reply closure, which packs the resulting dictionary and error back into
 * a message. The handlers hold the service weakly, so an open connection doesn't keep it alive
 * after its owners are gone.
 */
#include "services/appgenred/ServiceDelegate.h"

#include <filesystem>

#include "platform/core/PropertyList.h"
#include "platform/ipc/SecurityTask.h"
#include "services/appgenred/CategoriesServiceInterface.h"
#include "services/appgenred/Log.h"

using platform::ipc::Argument;
using platform::ipc::Call;

namespace {

// Elements that aren't strings are dropped and a non-array argument gives an empty list: ["a", 5,
// "b"] becomes ["a", "b"].
std::vector<std::string> stringsOf(const Argument& argument) {
  std::vector<std::string> out;
  if (argument.value().isArray())
    for (const auto& v : argument.value().arrayValue())
      if (v.isString()) out.push_back(v.stringValue());
  return out;
}

// The closure keeps its own copy of the call, so the reply can be made after the handler has
// returned. The order is dictionary, then error; an absent one is sent as an empty argument so
// that the other keeps its position.
Categories_Service::ReplyHandler replyTo(const Call& call) {
  return [call](const std::optional<platform::Dictionary>& dictionary, const std::optional<zh::ZHError>& error) {
    call.reply({dictionary ? Argument(platform::Value(*dictionary)) : Argument(),
                error ? Argument(appgenred::errorToValue(*error)) : Argument()});
  };
}

}  // namespace

ServiceDelegate::ServiceDelegate(std::shared_ptr<ZHCache> cachedCategories, CallingProcessResolver resolver)
    : fResolver(std::move(resolver)),
      fConnectionQueue(platform::dispatch::Queue::serial("com.orvane.appgenred.connections")) {
  appgenred::serviceLog().notice("%s", "ServiceDelegate::initWithCachedCategories:");
  fSharedZyphlinkService = std::make_shared<Categories_Service>(std::move(cachedCategories));
}

std::optional<std::string> ServiceDelegate::bundleIdentifierForExecutable(const std::string& executablePath) {
  if (executablePath.empty()) return std::nullopt;
  // Only the executable's own folder is searched: "Foo.app/Foo" leads to "Foo.app/Info.plist",
  // while an executable one folder deeper doesn't find that file.
  auto folder = std::filesystem::path(executablePath).parent_path();
  auto info = platform::readPropertyList(folder / "Info.plist");
  if (!info.ok()) return std::nullopt;
  const platform::Value* id = info.value.find(platform::apps::kZBBundleIdentifierKey);
  if (!id || !id->isString() || id->stringValue().empty()) return std::nullopt;
  return id->stringValue();
}

std::optional<std::string> ServiceDelegate::callingProcessOfConnection(const platform::ipc::Connection& connection) {
  auto peer = connection.peerIdentity();
  if (!peer) return std::nullopt;
  return bundleIdentifierForExecutable(peer->executablePath());
}

bool ServiceDelegate::hasEntitlement(std::string_view name, const platform::ipc::Connection& connection) {
  auto value = platform::ipc::entitlementValue(connection, name);
  return value && value->isNumber() && value->boolValue();
}

bool ServiceDelegate::listenerShouldAcceptNewConnection(const std::shared_ptr<platform::ipc::Connection>& connection) {
  // An empty resolver is allowed; the requests then go on without a client name.
  std::optional<std::string> callingProcess = fResolver ? fResolver(*connection) : std::nullopt;
  appgenred::serviceLog().info("CALLING PROCESS :: %@", callingProcess ? callingProcess->c_str() : "(null)");

  auto exported = std::make_shared<platform::ipc::ExportedObject>();
  std::weak_ptr<Categories_Service> service = fSharedZyphlinkService;
  exported->implement(appgenred::kInstalledMethod, [service, callingProcess](const Call& call) {
    if (auto s = service.lock())
      s->genreIDsAndCounterpartIdentifiersForInstalledBundleIDs(stringsOf(call[0]), callingProcess, replyTo(call));
  });
  exported->implement(appgenred::kWareportMethod, [service, callingProcess](const Call& call) {
    if (auto s = service.lock())
      s->lookupWareportForBundleIDs(stringsOf(call[0]), call[1].value().int64Value(), callingProcess, replyTo(call));
  });
  // One serial queue is shared by the connections accepted here, so a handler that blocks holds up
  // the other clients' messages too.
  connection->setTargetQueue(fConnectionQueue);
  connection->setExportedInterface(appgenred::categoriesServiceInterface());
  connection->setExportedObject(exported);
  appgenred::serviceLog().notice("CategoriesService connection accepted.");
  return true;
}
