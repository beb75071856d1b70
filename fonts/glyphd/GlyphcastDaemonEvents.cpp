// System events: app removal from the app registry.
#include "fonts/glyphd/GlyphcastDaemon.h"
#include "fonts/glyphd/Platform/EventStream.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/OZGlyphkeeper.h"

namespace glyphd {

using platform::Dictionary;
using platform::fonts::kOZLogGlyphcastDaemon;
using platform::fonts::OZGlyphkeeper;
using platform::fonts::OZLog_Debug;

namespace {
constexpr const char* kApplicationUnregistered = "com.orvane.Appwarden.applicationUnregistered";
}  // namespace

void GlyphcastDaemon::handleDistributedNotification(const Dictionary& event, const std::string& sender) {
  const platform::Value* nameValue = event.find(events::kEventNameKey);
  const std::string name = nameValue ? nameValue->stringValue() : std::string();
  if (name != kApplicationUnregistered) return;
  // Only the app registry says that an app is gone.
  if (sender != kAppRegistryIdentifier) {
    OZLog_Debug(kOZLogGlyphcastDaemon, "%{public}s ignored: not sent by the app registry (%@)", name.c_str(),
                sender.c_str());
    return;
  }
  const platform::Value* userInfo = event.find("UserInfo");
  if (!userInfo || !userInfo->isDictionary()) return;
  bool removed = false;
  for (const auto& id : (*userInfo)["bundleIDs"].arrayValue()) {
    if (!id.isString()) continue;
    if (auto error = OZGlyphkeeper::unregisterAndRemoveFontFilesForIdentifier(id.stringValue()))
      OZLog_Debug(kOZLogGlyphcastDaemon, "unregistering %@ error - %@", id.stringValue().c_str(),
                  error->description.c_str());
    std::string identifier = id.stringValue();
    auto self = shared_from_this();
    fMainHandlerQueue.async([self, identifier] { self->forgetClientApplication(identifier); });
    removed = true;
  }
  if (removed) OZGlyphkeeper::synchronizeFontProviders();
}

void GlyphcastDaemon::setupForDistributedNotifications() {
  std::weak_ptr<GlyphcastDaemon> weak = weak_from_this();
  fDistributedNotifications = events::subscribe(
      kDistributedNotificationStream, platform::dispatch::Queue::main(),
      [weak](const Dictionary& event, const std::string& sender) {
        if (auto self = weak.lock()) self->handleDistributedNotification(event, sender);
      });
}

}  // namespace glyphd
