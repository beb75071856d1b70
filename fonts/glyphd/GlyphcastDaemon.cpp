#include "fonts/glyphd/GlyphcastDaemon.h"

#include "fonts/glyphd/GlyphcastHandler.h"
#include "fonts/glyphd/GlyphcastInterfaces.h"
#include "fonts/glyphd/Platform/Sandbox.h"
#include "platform/dispatch/Once.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/fontframework/FontLog.h"
#include "platform/notify/NotifyCenter.h"

namespace glyphd {

using platform::Dictionary;
using platform::Value;
using platform::fonts::kOZLogGlyphcastDaemon;
using platform::fonts::OZLog_Debug;
using platform::fonts::OZLog_Error;

std::shared_ptr<GlyphcastDaemon> GlyphcastDaemon::sharedDaemon() {
  static platform::dispatch::Once once;
  static std::shared_ptr<GlyphcastDaemon>* daemon = nullptr;
  once.run([] {
    static platform::prefs::Store* prefs = new platform::prefs::Store(kGlyphdPreferencesDomain);
    daemon = new std::shared_ptr<GlyphcastDaemon>(new GlyphcastDaemon(*prefs, Sandbox::shared()));
  });
  return *daemon;
}

std::shared_ptr<GlyphcastDaemon> GlyphcastDaemon::create(platform::prefs::Store& prefs) {
  return std::shared_ptr<GlyphcastDaemon>(new GlyphcastDaemon(prefs, Sandbox::shared()));
}

GlyphcastDaemon::GlyphcastDaemon(platform::prefs::Store& prefs, Sandbox& sandbox)
    : fPrefs(prefs),
      fSandbox(sandbox),
      fMainHandlerQueue(platform::dispatch::Queue::serial("com.orvane.glyphd")),
      fScheduledFontDeletionQueue(platform::dispatch::Queue::serial("com.orvane.glyphd.scheduledFontDeletion")),
      fUpdatingUserFontsQueue(platform::dispatch::Queue::serial("com.orvane.glyphcast.UpdatingUserFonts")),
      fListenerQueue(platform::dispatch::Queue::serial("com.orvane.glyphd.listener")),
      fSubscriptionSupportQueue(platform::dispatch::Queue::serial("com.orvane.glyphd.subscriptionSupport")) {}

GlyphcastDaemon::~GlyphcastDaemon() {
  if (fListener) fListener->cancel();
  // The timer's handler runs on the deletion queue; end it there.
  auto timer = std::make_shared<std::unique_ptr<platform::dispatch::Timer>>(std::move(fScheduledFontDeletionTimer));
  if (!*timer) return;
  if (fScheduledFontDeletionQueue.isCurrent()) (*timer)->cancel();  // the last task let go of the daemon
  else fScheduledFontDeletionQueue.sync([timer] { (*timer)->cancel(); });
}

void GlyphcastDaemon::run() {
  platform::dispatch::runloop::runForever();
  std::abort();  // runForever returns only for a stop, which the daemon never asks for
}

bool GlyphcastDaemon::setupForZyphlinkService() {
  std::string error;
  fListener = platform::ipc::Listener::forService(kGlyphdServiceName, &error);
  if (!fListener) {
    OZLog_Error(kOZLogGlyphcastDaemon, "cannot listen for %{public}s - %{public}s", kGlyphdServiceName, error.c_str());
    return false;
  }
  fListener->setTargetQueue(fListenerQueue);
  std::weak_ptr<GlyphcastDaemon> weak = weak_from_this();
  fListener->setAcceptHandler([weak](const std::shared_ptr<platform::ipc::Connection>& connection) {
    auto self = weak.lock();
    return self && self->listenerShouldAcceptNewConnection(connection);
  });
  fListener->resume();
  fMainHandlerQueue.sync([this] { isUserFontInstalled(); });
  return true;
}

bool GlyphcastDaemon::listenerShouldAcceptNewConnection(const std::shared_ptr<platform::ipc::Connection>& connection) {
  auto handler = GlyphcastHandler::initWithGlyphcastDaemon(shared_from_this());
  connection->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.glyphd.connection"));
  connection->setExportedInterface(glyphcastDaemonProtocol());
  connection->setExportedObject(handler->exportedObject());
  connection->setRemoteInterface(glyphcastClientProtocol());
  std::weak_ptr<GlyphcastHandler> weakHandler = handler;
  connection->setInvalidationHandler([weakHandler] {
    if (auto h = weakHandler.lock()) h->setClientConnection(nullptr);
  });
  connection->setEventHandler([](const platform::ipc::Event&) {});
  handler->setClientConnection(connection);
  {
    std::lock_guard lock(fConnectionsMutex);
    std::erase_if(fConnections, [](const std::weak_ptr<platform::ipc::Connection>& c) { return c.expired(); });
    fConnections.push_back(connection);
  }
  connection->resume();
  return true;
}

void GlyphcastDaemon::stopServing() {
  if (fListener) fListener->cancel();
  std::vector<std::weak_ptr<platform::ipc::Connection>> connections;
  {
    std::lock_guard lock(fConnectionsMutex);
    connections.swap(fConnections);
  }
  for (const auto& weak : connections)
    if (auto connection = weak.lock()) connection->cancelAndWait();
}

void GlyphcastDaemon::setupUserInstalledFonts(const platform::ipc::AuditToken& forToken,
                                              const platform::ipc::AuditToken& /*capabilitiesToken*/,
                                              bool hasEnumeration, bool hasFontAccess, bool isFontProvider,
                                              const std::optional<std::string>& processIdentifier,
                                              const Reply& reply) {
  if (!hasEnumeration && !hasFontAccess && !isFontProvider) {
    reply(std::nullopt);
    return;
  }
  std::optional<Dictionary> result;
  fMainHandlerQueue.sync([&] {
    Dictionary fonts;
    std::optional<std::string> directoryName;
    bool done = false;
    if (hasEnumeration || isFontProvider) {
      Dictionary info = fontInfoForAuditToken(forToken, hasEnumeration, isFontProvider, processIdentifier, nullptr,
                                              &directoryName);
      for (const auto& [path, entry] : info) fonts.set(path, entry);
      done = hasEnumeration;
    }
    if (!done && hasFontAccess && processIdentifier) {
      platform::Array issued = issuedFontFilePathsForIdentifier(*processIdentifier);
      std::set<std::string> issuedPaths;
      for (const auto& p : issued) issuedPaths.insert(p.stringValue());
      Dictionary selected = filterUserFontInfoForAuditToken(
          forToken, hasEnumeration,
          [&issuedPaths](const std::string& path, const Value&, bool*) { return issuedPaths.count(path) > 0; });
      for (const auto& [path, entry] : selected) fonts.set(path, entry);
    }
    Dictionary out;
    out.set("fontsInfo", Value(std::move(fonts)));
    if (hasEnumeration) {
      if (auto token = sandboxExtensionForEnumeration(forToken)) out.set("extension", *token);
      if (auto token = sandboxExtensionForFontAssets(forToken)) out.set("extension.fontasset", *token);
    } else if (directoryName) {
      if (auto token = sandboxExtensionForProvider(forToken, *directoryName)) out.set("extension.provider", *token);
      if (!hasFontAccess) out.set("hide-profilefonts", true);
    } else if (!hasFontAccess) {
      out.set("hide-profilefonts", true);
    }
    result = std::move(out);
  });
  reply(result);
}

void GlyphcastDaemon::fontChanged(const Dictionary& notice, const std::function<void()>& reply) {
  OZLog_Debug(kOZLogGlyphcastDaemon, "received fontChanged notification.");
  std::weak_ptr<GlyphcastDaemon> weak = weak_from_this();
  fMainHandlerQueue.async([weak, notice] {
    auto self = weak.lock();
    if (!self) return;
    self->invalidateUserFonts();
    self->postFontChanged(notice);
    platform::notify::NotifyCenter::post(kFontProviderDidChangeDistributedNotification, 1);
  });
  if (reply) reply();
}

void GlyphcastDaemon::addFontChangedObserver(const std::shared_ptr<GlyphcastHandler>& handler) {
  std::lock_guard<std::mutex> lock(fObserversMutex);
  for (const auto& w : fObservers)
    if (w.lock() == handler) return;
  fObservers.push_back(handler);
}

void GlyphcastDaemon::removeFontChangedObserver(const GlyphcastHandler* handler) {
  std::lock_guard<std::mutex> lock(fObserversMutex);
  std::erase_if(fObservers, [handler](const std::weak_ptr<GlyphcastHandler>& w) {
    auto h = w.lock();
    return !h || h.get() == handler;
  });
}

std::vector<std::shared_ptr<GlyphcastHandler>> GlyphcastDaemon::fontChangedObservers() {
  std::lock_guard<std::mutex> lock(fObserversMutex);
  std::vector<std::shared_ptr<GlyphcastHandler>> out;
  std::vector<std::weak_ptr<GlyphcastHandler>> kept;
  for (const auto& w : fObservers) {
    if (auto h = w.lock()) {
      out.push_back(std::move(h));
      kept.push_back(w);
    }
  }
  fObservers = std::move(kept);
  return out;
}

void GlyphcastDaemon::postFontChanged(const Dictionary& notice) {
  for (const auto& handler : fontChangedObservers()) handler->fontChanged(notice);
}

void GlyphcastDaemon::recordRequestFontsResultWihtMissed(bool missed, bool resolved) {
  if (!missed && !resolved) return;
  std::lock_guard<std::mutex> lock(fCountersMutex);
  if (missed) fPrefs.setValue("missed", Value(fPrefs.integerValue("missed") + 1));
  if (resolved) fPrefs.setValue("resolved", Value(fPrefs.integerValue("resolved") + 1));
  fPrefs.synchronize();
}

void GlyphcastDaemon::extractRequestFontsMissed(uint64_t* missed, uint64_t* resolved) {
  std::lock_guard<std::mutex> lock(fCountersMutex);
  int64_t m = fPrefs.integerValue("missed"), r = fPrefs.integerValue("resolved");
  if (missed) *missed = m > 0 ? uint64_t(m) : 0;
  if (resolved) *resolved = r > 0 ? uint64_t(r) : 0;
  if (m != 0 || r != 0) {
    fPrefs.setValue("missed", Value(int64_t(0)));
    fPrefs.setValue("resolved", Value(int64_t(0)));
    fPrefs.synchronize();
  }
}

bool GlyphcastDaemon::writePreference(const char* key, Value value) {
  bool stored = fPrefs.setValue(key, std::move(value));
  return fPrefs.synchronize() && stored;
}

std::optional<Dictionary> GlyphcastDaemon::preferenceDictionary(const char* key) const {
  auto value = fPrefs.value(key);
  if (!value || !value->isDictionary()) return std::nullopt;
  return value->dictionaryValue();
}

}  // namespace glyphd
