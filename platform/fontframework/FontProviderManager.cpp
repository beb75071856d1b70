/*
 * Puts a completion-style interface over the blocking calls of OZGlyphkeeper: the completion runs
 * on the calling thread once the service call has returned. An empty completion drops the result,
 * but the request is still sent.
 */
#include "platform/fontframework/FontProviderManager.h"

#include "platform/fontframework/OZGlyphkeeper.h"
#include "platform/ipc/PeerIdentity.h"
#include "platform/ipc/SecurityTask.h"

namespace platform::fonts {

std::string FontProviderManager::providerIdentifier() {
  auto task = platform::ipc::SecurityTask::create(platform::ipc::PeerIdentity::current());
  return task ? task->signingIdentifier() : std::string();
}

void FontProviderManager::registerFonts(const Array& fontInfos, bool enabled, const Completion& completion) {
  FontChangeReply reply = OZGlyphkeeper::installFonts(fontInfos, providerIdentifier(), enabled);
  if (completion) completion(reply.errors, reply.changes.value_or(Dictionary{}));
}

void FontProviderManager::unregisterFonts(const Array& fontInfos, const Completion& completion) {
  FontChangeReply reply = OZGlyphkeeper::uninstallFonts(fontInfos, providerIdentifier());
  if (completion) completion(reply.errors, reply.changes.value_or(Dictionary{}));
}

void FontProviderManager::registeredFontsInfo(const std::function<void(const std::optional<Array>&)>& completion) {
  // With nullopt the service takes the caller's own identifier, whereas the two methods above look
  // it up here and send it.
  auto records = OZGlyphkeeper::registeredFontsInfoForIdentifier(std::nullopt, true);
  if (completion) completion(records);
}

}  // namespace platform::fonts
