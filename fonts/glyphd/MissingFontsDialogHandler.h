#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "fonts/glyphd/Platform/HomeScreen.h"
#include "platform/core/Value.h"
#include "platform/ipc/Listener.h"

namespace glyphd {

class GlyphcastDaemon;

// The listener through which the missing-fonts dialog answers
// (`FontInstallViewServiceProtocol`: doneWithMissingFonts: is served,
// doneWithInstallFonts: and doneWithDeleteAppFonts: are ignored).
//
// The completion runs exactly once: with the dialog's answer, or with an
// empty array when the dialog process goes away (or its connection ends)
// before answering. Threads: the listener's queue runs the answer; the
// alert handle's queue reports the dialog's end; state under fMutex.
class MissingFontsDialogHandler : public std::enable_shared_from_this<MissingFontsDialogHandler> {
 public:
  using Completion = std::function<void(const platform::Array&)>;
  static std::shared_ptr<MissingFontsDialogHandler> initWithGlyphcastDaemon(std::shared_ptr<GlyphcastDaemon> daemon,
                                                                            Completion completionHandler);
  ~MissingFontsDialogHandler();
  void showDialogWithUserInfo(const platform::Dictionary& userInfo);
  bool listenerShouldAcceptNewConnection(const std::shared_ptr<platform::ipc::Connection>& connection);
  void doneWithMissingFonts(const platform::Array& fonts);

  static const platform::ipc::Interface& fontInstallViewServiceProtocol();
  static constexpr const char* kServiceName = "com.orvane.FontInstallViewService";
  static constexpr const char* kViewControllerClassName = "FontInstallMissingController";

 private:
  MissingFontsDialogHandler(std::shared_ptr<GlyphcastDaemon> daemon, Completion completion)
      : fDaemon(std::move(daemon)), fCompletionHandler(std::move(completion)) {}
  // Runs the completion once; drops the listener and the alert.
  void finish(const platform::Array& answer);

  const std::shared_ptr<GlyphcastDaemon> fDaemon;
  std::mutex fMutex;
  Completion fCompletionHandler;  // guarded by fMutex; empty once run
  std::shared_ptr<platform::ipc::Listener> fListener;  // guarded by fMutex
  std::shared_ptr<homescreen::RemoteAlertHandle> fHandle;  // guarded by fMutex
};

}  // namespace glyphd
