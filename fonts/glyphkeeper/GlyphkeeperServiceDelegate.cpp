#include "fonts/glyphkeeper/GlyphkeeperServiceDelegate.h"

#include <functional>
#include <string>

#include "fonts/glyphkeeper/GlyphkeeperInternal.h"

#include "platform/dispatch/Queue.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/OZGlyphkeeper.h"
#include "platform/ipc/SecurityTask.h"

using platform::Array;
using platform::Dictionary;
using platform::Value;
using platform::ipc::Argument;
using platform::ipc::Arguments;
using platform::ipc::Call;

namespace glyphkeeper {
namespace {

bool isTrueNumber(const std::optional<Value>& value) {
  if (!value) return false;
  if (value->isBool()) return value->boolValue();
  return value->isNumber() && value->doubleValue() != 0;
}

bool isPrivilegedSigningIdentifier(const std::string& id) {
  return id == "com.orvane.Preferences" || id == "com.orvane.placementd";
}

std::optional<std::string> optionalString(const Argument& a) {
  if (!a.value().isString()) return std::nullopt;
  return a.value().stringValue();
}

Argument optionalValue(const std::optional<Array>& a) { return a ? Argument(Value(*a)) : Argument(); }
Argument optionalValue(const std::optional<Dictionary>& d) { return d ? Argument(Value(*d)) : Argument(); }
Argument optionalValue(const std::optional<std::string>& s) { return s ? Argument(*s) : Argument(); }

Arguments changeReply(const FontChanges& changes) {
  return {Value(changes.errors), optionalValue(changes.changes)};
}

}  // namespace

GlyphkeeperClient GlyphkeeperServiceDelegate::clientForConnection(const platform::ipc::Connection& connection) {
  GlyphkeeperClient client;
  auto task = platform::ipc::SecurityTask::create(connection.auditToken());
  if (!task || !task->hasSigningInformation()) return client;
  client.hasSigningInformation = true;
  client.auditToken = connection.auditToken();
  client.signingIdentifier = task->signingIdentifier();
  client.userFontsEntitlement = task->copyValueForEntitlement(kUserFontsEntitlement);
  client.fullAccess = isTrueNumber(task->copyValueForEntitlement(kAllowManageFontsEntitlement)) ||
                      isPrivilegedSigningIdentifier(client.signingIdentifier);
  return client;
}

bool GlyphkeeperServiceDelegate::shouldAcceptNewConnection(const std::shared_ptr<platform::ipc::Connection>& connection) {
  auto task = platform::ipc::SecurityTask::create(connection->auditToken());
  if (!task || !task->hasSigningInformation()) {
    platform::fonts::OZSystemLog("Glyphkeeper was called by unauthorized %@.", "");
    return false;
  }
  bool accepted = isTrueNumber(task->copyValueForEntitlement(kAllowManageFontsEntitlement)) ||
                  isPrivilegedSigningIdentifier(task->signingIdentifier());
  if (!accepted) {
    platform::fonts::OZSystemLog("Glyphkeeper was called by unauthorized %@.", task->signingIdentifier().c_str());
    return false;
  }

  auto exported = std::make_shared<platform::ipc::ExportedObject>();
  // Every call answers before the deletions it left pending go to glyphd,
  // so a glyphd that hangs never delays a reply.
  struct Deferring {
    platform::ipc::ExportedObject& target;
    void implement(const std::string& method, std::function<void(const Call&)> body) {
      target.implement(method, [body = std::move(body)](const Call& c) {
        internal::DeliveryScope deferred;
        body(c);
      });
    }
  };
  Deferring deferring{*exported};
  Deferring* object = &deferring;
  platform::prefs::Store* prefs = &fPrefs;
  // Each call reads the client afresh from the delivering connection.
  auto keeper = [prefs](const Call& call) { return Glyphkeeper(*prefs, clientForConnection(*call.connection())); };
  object->implement("installFonts:forIdentifier:enabled:completionHandler:", [keeper](const Call& c) {
    c.reply(changeReply(keeper(c).installFonts(c[0].value().arrayValue(), optionalString(c[1]), c[2].value().boolValue())));
  });
  object->implement("uninstallFonts:forIdentifier:completionHandler:", [keeper](const Call& c) {
    c.reply(changeReply(keeper(c).uninstallFonts(c[0].value().arrayValue(), optionalString(c[1]))));
  });
  object->implement("registeredFontsInfoForIdentifier:enabled:completionHandler:", [keeper](const Call& c) {
    c.reply({optionalValue(keeper(c).registeredFontsInfoForIdentifier(optionalString(c[0]), c[1].value().boolValue()))});
  });
  object->implement("registeredFontsForIdentifier:enabled:completionHandler:", [keeper](const Call& c) {
    c.reply({Value(keeper(c).registeredFontsForIdentifier(optionalString(c[0]), c[1].value().boolValue()))});
  });
  object->implement("registeredFamiliesForIdentifier:enabled:completionHandler:", [keeper](const Call& c) {
    c.reply({Value(keeper(c).registeredFamiliesForIdentifier(optionalString(c[0]), c[1].value().boolValue()))});
  });
  object->implement("unregisterAndRemoveFontFilesForIdentifier:completionHandler:", [keeper](const Call& c) {
    auto error = keeper(c).unregisterAndRemoveFontFilesForIdentifier(optionalString(c[0]));
    c.reply({error ? Argument(error->toValue()) : Argument()});
  });
  object->implement("enableOrDisablePersistentURLs:enabled:completionHandler:", [keeper](const Call& c) {
    c.reply({optionalValue(keeper(c).enableOrDisablePersistentURLs(c[0].value().arrayValue(), c[1].value().boolValue()))});
  });
  object->implement("knownFontProviders:", [keeper](const Call& c) { c.reply({optionalValue(keeper(c).knownFontProviders())}); });
  object->implement("userFontsInfo:", [keeper](const Call& c) { c.reply({optionalValue(keeper(c).userFontsInfo())}); });
  object->implement("profileFontsInfo:", [keeper](const Call& c) { c.reply({optionalValue(keeper(c).profileFontsInfo())}); });
  object->implement("identifierFromDirectoryName:completionHandler:", [keeper](const Call& c) {
    c.reply({optionalValue(keeper(c).identifierFromDirectoryName(c[0].value().stringValue()))});
  });
  object->implement("directoryNameFromIdentifier:completionHandler:", [keeper](const Call& c) {
    c.reply({keeper(c).directoryNameFromIdentifier(optionalString(c[0]))});
  });
  object->implement("synchronizeFontProviders:", [keeper](const Call& c) { c.reply({Value(keeper(c).synchronizeFontProviders())}); });
  object->implement("secondsSinceLastAccessed:completionHandler:", [keeper](const Call& c) {
    c.reply({Value(keeper(c).secondsSinceLastAccessed(c[0].value().stringValue()))});
  });
  object->implement("fontProvidersSubscriptionSupportInfo:", [keeper](const Call& c) {
    SubscriptionReport r = keeper(c).fontProvidersSubscriptionSupportInfo();
    c.reply({optionalValue(r.providers), Value(r.installed), Value(r.removed), Value(r.profileFonts)});
  });
  object->implement("resumeSuspendedFontFiles:", [keeper](const Call& c) { c.reply({optionalValue(keeper(c).resumeSuspendedFontFiles())}); });
  object->implement("suspendFontProvider:completionHandler:", [keeper](const Call& c) {
    keeper(c).suspendFontProvider(c[0].value().stringValue());
    c.reply({});
  });
  object->implement("suspendedFontProviders:", [keeper](const Call& c) { c.reply({Value(keeper(c).suspendedFontProviders())}); });
  object->implement("synchronizeFontAssets:", [keeper](const Call& c) { c.reply({Value(keeper(c).synchronizeFontAssets())}); });
  object->implement("synchronizeProfileFonts:", [keeper](const Call& c) { c.reply({Value(keeper(c).synchronizeProfileFonts())}); });
  object->implement("reset", [keeper](const Call& c) { keeper(c).reset(); });
  object->implement("_removeAllUserFonts", [keeper](const Call& c) { keeper(c).removeAllUserFonts(); });

  connection->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.Glyphcast.glyphkeeper.connection"));
  connection->setExportedInterface(platform::fonts::OZGlyphkeeper::zyphlinkInterface());
  connection->setExportedObject(std::move(exported));
  connection->setEventHandler([](const platform::ipc::Event&) {});
  return true;
}

}  // namespace glyphkeeper
