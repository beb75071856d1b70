/*
 * Shows the missing-fonts dialog through a remote alert and passes its answer to a completion.
 * showDialogWithUserInfo() opens an anonymous listener, puts its endpoint in the alert's
 * configuration and then activates the alert; the dialog connects back and calls
 * doneWithMissingFonts:. That answer, the end of the alert and the end of a connection all lead to
 * finish(), where the first to arrive takes the completion and later ones find nothing to run.
 */
#include "fonts/glyphd/MissingFontsDialogHandler.h"

#include "platform/dispatch/Queue.h"
#include "platform/fontframework/FontLog.h"

namespace glyphd {

namespace t = platform::ipc::types;
using platform::Array;
using platform::Value;

const platform::ipc::Interface& MissingFontsDialogHandler::fontInstallViewServiceProtocol() {
  static const platform::ipc::Interface interface = [] {
    platform::ipc::Interface i("FontInstallViewServiceProtocol");
    i.method("doneWithInstallFonts:", {t::kBool});
    i.method("doneWithMissingFonts:", {t::kArray | t::kPropertyList | t::kNull});
    i.method("doneWithDeleteAppFonts:", {t::kBool});
    return i;
  }();
  return interface;
}

std::shared_ptr<MissingFontsDialogHandler> MissingFontsDialogHandler::initWithGlyphcastDaemon(
    std::shared_ptr<GlyphcastDaemon> daemon, Completion completionHandler) {
  return std::shared_ptr<MissingFontsDialogHandler>(
      new MissingFontsDialogHandler(std::move(daemon), std::move(completionHandler)));
}

// Takes no lock, as the handlers hold only weak references, which can no longer be locked once
// destruction has begun.
MissingFontsDialogHandler::~MissingFontsDialogHandler() {
  if (fListener) fListener->cancel();
  if (fHandle) fHandle->invalidate();
}

void MissingFontsDialogHandler::showDialogWithUserInfo(const platform::Dictionary& userInfo) {
  homescreen::RemoteAlertDefinition definition{kServiceName, kViewControllerClassName};
  auto listener = platform::ipc::Listener::anonymous();
  // This object owns the listener and the alert, so a strong capture in their handlers would form
  // a cycle. In turn the caller must hold the object until the completion has run.
  std::weak_ptr<MissingFontsDialogHandler> weak = weak_from_this();
  listener->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.glyphd.missingFontsDialog"));
  listener->setAcceptHandler([weak](const std::shared_ptr<platform::ipc::Connection>& connection) {
    auto self = weak.lock();
    return self && self->listenerShouldAcceptNewConnection(connection);
  });
  homescreen::RemoteAlertConfigurationContext configuration{listener->endpoint()};
  auto handle = homescreen::RemoteAlertHandle::handleWithDefinition(definition, configuration);
  // The dialog process ended (or never came up) without an answer.
  handle->setInvalidationHandler([weak] {
    if (auto self = weak.lock()) self->finish({});
  });
  {
    // Stored before the listener resumes and the alert activates, because an answer can come at
    // once after that and finish() must find both to shut them down.
    std::lock_guard<std::mutex> lock(fMutex);
    fListener = listener;
    fHandle = handle;
  }
  listener->resume();
  handle->activateWithContext({userInfo});
}

bool MissingFontsDialogHandler::listenerShouldAcceptNewConnection(
    const std::shared_ptr<platform::ipc::Connection>& connection) {
  std::weak_ptr<MissingFontsDialogHandler> weak = weak_from_this();
  auto object = std::make_shared<platform::ipc::ExportedObject>();
  object->implement("doneWithMissingFonts:", [weak](const platform::ipc::Call& c) {
    if (auto self = weak.lock()) self->doneWithMissingFonts(c[0].value().arrayValue());
  });
  object->implement("doneWithInstallFonts:", [](const platform::ipc::Call&) {});
  object->implement("doneWithDeleteAppFonts:", [](const platform::ipc::Call&) {});
  connection->setExportedInterface(fontInstallViewServiceProtocol());
  connection->setExportedObject(object);
  connection->setInvalidationHandler([weak] {
    if (auto self = weak.lock()) self->finish({});
  });
  connection->setEventHandler([](const platform::ipc::Event&) {});
  connection->resume();
  return true;
}

void MissingFontsDialogHandler::doneWithMissingFonts(const Array& fonts) { finish(fonts); }

void MissingFontsDialogHandler::finish(const Array& answer) {
  Completion completion;
  std::shared_ptr<platform::ipc::Listener> listener;
  std::shared_ptr<homescreen::RemoteAlertHandle> handle;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    completion = std::move(fCompletionHandler);
    // A moved-from std::function is left in an unspecified state; the explicit null is what lets a
    // second call see that the completion was already taken.
    fCompletionHandler = nullptr;
    listener = std::move(fListener);
    handle = std::move(fHandle);
  }
  // Done after the lock is released, since the alert's invalidation handler calls finish() again
  // and fMutex is not recursive.
  if (listener) listener->cancel();
  if (handle) handle->invalidate();
  if (!completion) return;
  platform::fonts::OZLog_Debug(platform::fonts::kOZLogGlyphcastDaemon, "missing fonts dialog answered with %zu items",
                               answer.size());
  completion(answer);
}

}  // namespace glyphd
