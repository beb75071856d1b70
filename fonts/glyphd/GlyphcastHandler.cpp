#include "fonts/glyphd/GlyphcastHandler.h"

#include <set>

#include "fonts/glyphd/GlyphcastDaemon.h"
#include "fonts/glyphd/GlyphcastInterfaces.h"
#include "fonts/glyphd/Platform/Sandbox.h"
#include "fonts/glyphkeeper/Shared/FontFolders.h"
#include "platform/dispatch/Queue.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/OZGlyphkeeper.h"
#include "platform/ipc/SecurityTask.h"

namespace glyphd {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using platform::ipc::Argument;
using platform::ipc::Call;
using platform::fonts::kOZLogGlyphcastDaemon;
using platform::fonts::OZLog_Debug;
using platform::fonts::OZLog_Error;
using platform::fonts::OZSystemLog;

namespace {

constexpr const char* kFontAddedMethod = "fontAddedInfo:addedURLStrings:removedURLStrings:";

Argument optionalDictionary(const std::optional<Dictionary>& d) { return d ? Argument(Value(*d)) : Argument(); }

std::string signingIdentifierOf(const Call& call) {
  auto task = platform::ipc::SecurityTask::create(call.connection()->auditToken());
  return task ? task->signingIdentifier() : std::string();
}

// Methods that only the installation service sends: refused (and logged)
// from anyone else. Methods with a reply still get one (`refusal`), without
// effect, so the caller is not left waiting.
bool fromGlyphkeeper(const Call& call, platform::ipc::Arguments refusal = {}) {
  std::string identifier = signingIdentifierOf(call);
  if (identifier == kGlyphkeeperIdentifier) return true;
  OZLog_Error(kOZLogGlyphcastDaemon, "%{public}s refused: not sent by the font installation service (%@)",
              call.method().c_str(), identifier.c_str());
  if (call.hasReply()) call.reply(std::move(refusal));
  return false;
}

}  // namespace

std::shared_ptr<GlyphcastHandler> GlyphcastHandler::initWithGlyphcastDaemon(std::shared_ptr<GlyphcastDaemon> daemon) {
  return std::shared_ptr<GlyphcastHandler>(new GlyphcastHandler(std::move(daemon)));
}

GlyphcastHandler::~GlyphcastHandler() {
  if (fObserving) fServer->removeFontChangedObserver(this);
  OZLog_Debug(kOZLogGlyphcastDaemon, "GlyphcastHandler deallocated.");
}

std::shared_ptr<platform::ipc::ExportedObject> GlyphcastHandler::exportedObject() {
  auto object = std::make_shared<platform::ipc::ExportedObject>();
  // The connection holds its handler through these.
  auto self = shared_from_this();
  auto server = fServer;
  object->implement("checkin:", [self](const Call& c) { self->checkin(c); });
  object->implement("checkinForFontPicker:", [self](const Call& c) { self->checkinForFontPicker(c); });
  object->implement("checkinForNetloomProcess:reply:", [self](const Call& c) {
    if (!c[0].isEndpoint()) {
      c.reply({});
      return;
    }
    self->checkinForNetloomProcess(c[0].endpoint(), c);
  });
  object->implement("sendFonts:reply:", [self](const Call& c) { self->sendFonts(c[0].value(), c); });
  object->implement("consumeReadExtension:path:reply:", [server](const Call& c) {
    const platform::Bytes* token = c[0].value().dataValue();
    std::optional<std::string> path;
    if (c[1].value().isString()) path = c[1].value().stringValue();
    std::string error;
    platform::ipc::Descriptor fd;
    if (token) fd = server->sandbox().consume(*token, path, c.connection()->auditToken(), &error);
    c.reply({fd.valid() ? Argument(std::move(fd)) : Argument()});
  });

  // Forwarded to the daemon, on this connection's queue.
  object->implement("fontChanged:reply:", [server](const Call& c) {
    if (!fromGlyphkeeper(c)) return;
    server->fontChanged(c[0].value().dictionaryValue(), [c] { c.reply({}); });
  });
  object->implement("updatingUserFonts:", [server](const Call& c) {
    if (!fromGlyphkeeper(c)) return;
    server->updatingUserFonts({});
    c.reply({});
  });
  object->implement("scheduleFontFilesDeletion:", [server](const Call& c) {
    if (!fromGlyphkeeper(c, {Value(false)})) return;
    // The reply tells the installation service whether the paths are stored:
    // until they are, it keeps them and hands them over again.
    server->scheduleFontFilesDeletion(c[0].value().arrayValue(), [c](bool stored) { c.reply({Value(stored)}); });
  });
  object->implement("synchronizeFontAssets:reply:", [server](const Call& c) {
    server->synchronizeFontAssets(c[0].value().arrayValue(), c.connection()->auditToken(),
                                  [c](bool ok, const std::optional<Dictionary>& info) {
                                    c.reply({Value(ok), optionalDictionary(info)});
                                  });
  });
  object->implement("requestFonts:reply:", [server](const Call& c) {
    server->requestFonts(c[0].value().arrayValue(), c.connection(), [c](const Dictionary& fonts) { c.reply({Value(fonts)}); });
  });
  // Only the font picker hands fonts to another app.
  object->implement("requestFonts:forClient:reply:", [server](const Call& c) {
    if (!server->isCurrentConnectionFontPicker() || !c[1].isEndpoint()) {
      OZLog_Error(kOZLogGlyphcastDaemon, "requestFonts:forClient: refused: not sent by the font picker");
      c.reply({Value(false)});
      return;
    }
    server->requestFontsForClient(c[0].value().stringValue(), c[1].endpoint(), [c](bool ok) { c.reply({Value(ok)}); });
  });
  object->implement("resumeAndShowAlertForSuspendedFontProviders:", [server](const Call& c) {
    server->resumeAndShowAlertForSuspendedFontProviders([c] { c.reply({}); });
  });
  object->implement("resetIssuedFontsFor:reply:", [server](const Call& c) {
    server->resetIssuedFontsFor(c[0].value().stringValue(), c.connection()->auditToken(), [c] { c.reply({}); });
  });
  return object;
}

void GlyphcastHandler::checkin(const Call& call) {
  platform::ipc::AuditToken token = call.connection() ? call.connection()->auditToken() : platform::ipc::AuditToken{};
  bool enumeration = false, access = false, provider = false;
  std::optional<std::string> identifier;
  fServer->capabilitiesFor(token, &enumeration, &access, &provider, &identifier);
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fHasEnumerationEntitlement = enumeration;
    fHasFontAccessEntitlement = access;
    fIsFontProvider = provider;
  }
  if (identifier && isProcessIdentifierToIgnore(*identifier)) {
    call.reply({Argument()});
    return;
  }
  if (!fObserving.exchange(true)) fServer->addFontChangedObserver(shared_from_this());
  fServer->setupUserInstalledFonts(token, token, enumeration, access, provider, identifier,
                                   [call](const std::optional<Dictionary>& reply) {
                                     call.reply({optionalDictionary(reply)});
                                   });
  OZLog_Debug(kOZLogGlyphcastDaemon, "connected: %@", identifier ? identifier->c_str() : "(null)");
  if (provider) {
    std::lock_guard<std::mutex> lock(fMutex);
    fProcessIdentifier = identifier;
  }
}

void GlyphcastHandler::checkinForFontPicker(const Call& call) {
  if (!fServer->isCurrentConnectionFontPicker()) {
    call.reply({Argument()});
    return;
  }
  platform::ipc::AuditToken token = call.connection()->auditToken();
  Dictionary reply;
  fServer->mainHandlerQueue().sync([&] {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fHasEnumerationEntitlement = true;
    }
    Dictionary fonts = fServer->filterUserFontInfoForAuditToken(
        token, true, [](const std::string&, const Value& info, bool*) { return !info["disabled"].boolValue(); });
    reply.set("fontsInfo", Value(std::move(fonts)));
    if (auto t = fServer->sandboxExtensionForEnumeration(token)) reply.set("extension", *t);
    if (auto t = fServer->sandboxExtensionForFontAssets(token)) reply.set("extension.fontasset", *t);
  });
  call.reply({Value(std::move(reply))});
}

void GlyphcastHandler::checkinForNetloomProcess(const platform::ipc::Endpoint& endpoint, const Call& call) {
  auto connection = platform::ipc::Connection::toEndpoint(endpoint);
  addWebContentProcessConnection(connection);
  std::weak_ptr<GlyphcastHandler> weak = weak_from_this();
  const platform::ipc::Connection* raw = connection.get();
  connection->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.glyphd.netloom"));
  connection->setInvalidationHandler([weak, raw] {
    OZSystemLog("OZNetloom checkinForNetloomProcess connection invalidationHandler.");
    if (auto self = weak.lock()) self->removeWebContentProcessConnection(raw);
  });
  connection->setInterruptionHandler([] { OZSystemLog("OZNetloom checkinForNetloomProcess connection interruptionHandler."); });
  connection->setRemoteInterface(glyphcastNetloomSupportServerProtocol());
  connection->setEventHandler([](const platform::ipc::Event&) {});
  connection->resume();
  OZSystemLog("OZNetloom calling ping2");
  // A failed exchange still ends the check-in (with no fonts delivered).
  auto failed = [call](const platform::ipc::Error& error) {
    OZSystemLog("zyphlink error: %s - %@", "checkinForNetloomProcess:reply:", error.description.c_str());
    call.reply({});
  };
  auto proxy = connection->remoteObjectProxy(failed);
  platform::ipc::AuditToken clientToken = call.connection()->auditToken();
  proxy.call("ping:", {}, [weak, proxy, call, clientToken](const platform::ipc::Arguments&) {
    auto self = weak.lock();
    auto current = platform::ipc::Connection::current();
    if (!self || !current) {
      call.reply({});
      return;
    }
    bool enumeration, access, provider;
    std::optional<std::string> identifier;
    {
      std::lock_guard<std::mutex> lock(self->fMutex);
      enumeration = self->fHasEnumerationEntitlement;
      access = self->fHasFontAccessEntitlement;
      provider = self->fIsFontProvider;
      identifier = self->fProcessIdentifier;
    }
    self->fServer->setupUserInstalledFonts(
        current->auditToken(), clientToken, enumeration, access, provider, identifier,
        [proxy, call](const std::optional<Dictionary>& info) {
          proxy.call("userInstalledFontsInfo:reply:", {optionalDictionary(info)},
                     [call](const platform::ipc::Arguments&) { call.reply({}); });
        });
  });
}

void GlyphcastHandler::sendFonts(const Value&, const Call&) {}

bool GlyphcastHandler::isProcessIdentifierToIgnore(const std::string& identifier) {
  return identifier == kGlyphkeeperIdentifier;
}

void GlyphcastHandler::addWebContentProcessConnection(const std::shared_ptr<platform::ipc::Connection>& connection) {
  std::lock_guard<std::mutex> lock(fMutex);
  fWebcontentProcessConnections.push_back(connection);
}

void GlyphcastHandler::removeWebContentProcessConnection(const platform::ipc::Connection* connection) {
  std::lock_guard<std::mutex> lock(fMutex);
  std::erase_if(fWebcontentProcessConnections, [connection](const auto& c) { return c.get() == connection; });
}

size_t GlyphcastHandler::webcontentProcessConnectionCount() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fWebcontentProcessConnections.size();
}

bool GlyphcastHandler::hasEnumerationEntitlement() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fHasEnumerationEntitlement;
}
bool GlyphcastHandler::hasFontAccessEntitlement() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fHasFontAccessEntitlement;
}
bool GlyphcastHandler::isFontProvider() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fIsFontProvider;
}
std::optional<std::string> GlyphcastHandler::processIdentifier() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fProcessIdentifier;
}
std::shared_ptr<platform::ipc::Connection> GlyphcastHandler::clientConnection() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fClientConnection;
}
void GlyphcastHandler::setClientConnection(std::shared_ptr<platform::ipc::Connection> connection) {
  std::shared_ptr<platform::ipc::Connection> old;
  std::lock_guard<std::mutex> lock(fMutex);
  old = std::exchange(fClientConnection, std::move(connection));
}

void GlyphcastHandler::sendToClient(const Value& info, const Value& added, const Value& removed) {
  auto connection = clientConnection();
  if (!connection) return;
  auto arg = [](const Value& v) { return v.isNull() ? Argument() : Argument(v); };
  connection
      ->remoteObjectProxy([](const platform::ipc::Error& error) {
        OZSystemLog("zyphlink error: %s - %@", kFontAddedMethod, error.description.c_str());
      })
      .call(kFontAddedMethod, {arg(info), arg(added), arg(removed)});
}

void GlyphcastHandler::fontChanged(const Dictionary& notice) {
  const Value* addedValue = notice.find("added");
  bool added = addedValue && addedValue->boolValue();
  const Value* kindValue = notice.find("kind");
  int64_t kind = kindValue ? kindValue->int64Value() : 0;
  Array strings;
  std::vector<std::string> paths;
  if (const Value* urls = notice.find("urls")) {
    for (const auto& u : urls->arrayValue()) {
      auto path = platform::fonts::pathFromFileURL(u.stringValue());
      if (!path) continue;
      strings.push_back(u);
      paths.push_back(*path);
    }
  }

  if (kind != 0) {
    if (added) {
      std::set<std::string> wanted(paths.begin(), paths.end());
      Dictionary fonts;
      if (auto profile = platform::fonts::OZGlyphkeeper::profileFontsInfo())
        for (const auto& [path, info] : *profile)
          if (wanted.count(path)) fonts.set(path, info);
      sendToClient(Value(Dictionary{{"fontsInfo", Value(std::move(fonts))}}), Value(strings), Value());
    } else {
      sendToClient(Value(), Value(), Value(strings));
    }
    return;
  }

  bool enumeration, provider;
  std::optional<std::string> identifier;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    enumeration = fHasEnumerationEntitlement;
    provider = fIsFontProvider;
    identifier = fProcessIdentifier;
  }
  if (!enumeration && !provider) return;
  if (!added) {
    if (!strings.empty()) sendToClient(Value::emptyDictionary(), Value(), Value(strings));
    return;
  }

  Array kept;
  std::set<std::string> keptPaths;
  std::optional<std::string> directoryName;
  bool askedDirectory = false;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    if (!glyphcast::IsPathUserInstalledFontFile(path) && !glyphcast::IsPathRegisteredFontAssetFontFile(path)) {
      OZLog_Error(kOZLogGlyphcastDaemon, "got invalid font path: %@", path.c_str());
      continue;
    }
    if (provider && !enumeration) {
      if (!askedDirectory) {
        askedDirectory = true;
        if (identifier) directoryName = platform::fonts::OZGlyphkeeper::directoryNameFromIdentifier(*identifier);
      }
      std::string parent = platform::fonts::lastPathComponent(platform::fonts::deletingLastPathComponent(path));
      if (!directoryName || directoryName->empty() || parent != *directoryName) continue;
    }
    kept.push_back(strings[i]);
    keptPaths.insert(path);
  }
  if (kept.empty()) return;
  auto connection = clientConnection();
  platform::ipc::AuditToken token = connection ? connection->auditToken() : platform::ipc::AuditToken{};
  std::optional<std::string> found;
  Dictionary info;
  info.set("fontsInfo", Value(fServer->fontInfoForAuditToken(token, enumeration, provider, identifier, &keptPaths, &found)));
  if (found)
    if (auto t = fServer->sandboxExtensionForProvider(token, *found)) info.set("extension.provider", *t);
  sendToClient(Value(std::move(info)), Value(std::move(kept)), Value());
}

}  // namespace glyphd
