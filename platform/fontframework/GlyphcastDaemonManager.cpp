/*
 * Talks to the font daemon and brackets changes to the user fonts with a file lock. The calls
 * share one connection, which connection() builds on first use and again once it has died.
 * synchronizeFontAssets and requestFonts block until the daemon answers or fails,
 * scheduleFontFilesDeletion waits for a limited time, and fontChanged does not wait.
 * updatingUserFonts sends nothing: it holds the lock while the work runs.
 */
#include "platform/fontframework/GlyphcastDaemonManager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>

#include "platform/dispatch/Queue.h"
#include "platform/fontframework/FontLog.h"
#include "platform/root/Root.h"

namespace platform::fonts {

namespace t = platform::ipc::types;

std::string UserFontsUpdateLock::path() {
  return platform::rootPath("/var/run/glyphcast/UpdatingUserFonts.lock").string();
}

UserFontsUpdateLock::UserFontsUpdateLock() {
  std::string file = path();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  // flock needs no write access. O_CLOEXEC keeps a program started meanwhile from inheriting the
  // descriptor and holding the lock on, and O_NOFOLLOW refuses a symbolic link in place of the
  // lock file.
  fFd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fFd < 0) {
    OZLog_Error(kOZLogFontRegistration, "cannot open the user-fonts update lock: %{public}s", std::strerror(errno));
    return;
  }
  // A signal can end the wait early, so the call is repeated until the lock is held or another
  // error comes.
  while (::flock(fFd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

UserFontsUpdateLock::~UserFontsUpdateLock() {
  // Closing the descriptor releases the lock. The file stays: if it were deleted, a waiter on the
  // old file and a newcomer on a fresh one could both hold "the" lock.
  if (fFd >= 0) ::close(fFd);
}

GlyphcastDaemonManager& GlyphcastDaemonManager::sharedManager() {
  // Never destroyed, so it can still be used while static objects are torn down at exit.
  static GlyphcastDaemonManager* manager = new GlyphcastDaemonManager();
  return *manager;
}

const platform::ipc::Interface& GlyphcastDaemonManager::glyphcastProtocolInterface() {
  static const platform::ipc::Interface interface = [] {
    platform::ipc::Interface i("GlyphcastProtocol");
    // The first list holds the argument types, the second the types of the reply.
    i.method("checkin:", {}, {t::kDictionary | t::kPropertyList});
    i.method("checkinForFontPicker:", {}, {t::kPropertyList});
    i.method("requestFonts:reply:", {t::kPropertyList}, {t::kPropertyList});
    i.method("requestFonts:forClient:reply:", {t::kString, t::kEndpoint}, {t::kBool});
    i.method("fontChanged:reply:", {t::kPropertyList}, {});
    i.method("resumeAndShowAlertForSuspendedFontProviders:", {}, {});
    i.method("updatingUserFonts:", {}, {});
    // Answers whether the daemon has stored the paths.
    i.method("scheduleFontFilesDeletion:", {t::kPropertyList}, {t::kBool});
    i.method("synchronizeFontAssets:reply:", {t::kPropertyList}, {t::kBool, t::kPropertyList});
    i.method("resetIssuedFontsFor:reply:", {t::kString}, {});
    return i;
  }();
  return interface;
}

std::shared_ptr<platform::ipc::Connection> GlyphcastDaemonManager::connection() {
  // Held through the whole set-up, so two threads can't each build a connection and none gets a
  // half-configured one.
  std::lock_guard<std::mutex> lock(fMutex);
  if (!fConnection || fConnection->isInvalid() || fConnection->isCancelled()) {
    fConnection = platform::ipc::Connection::toService(kGlyphcastDaemonServiceName);
    fConnection->setTargetQueue(platform::dispatch::Queue::serial("com.orvane.fonts.GlyphcastDaemonManager"));
    fConnection->setRemoteInterface(glyphcastProtocolInterface());
    // Events need no action: a dead connection is noticed by the check above on the next call.
    fConnection->setEventHandler([](const platform::ipc::Event&) {});
    fConnection->resume();
  }
  return fConnection;
}

void GlyphcastDaemonManager::updatingUserFonts(const std::function<void()>& work) {
  // The destructor releases the lock after the work, also when the work throws.
  UserFontsUpdateLock lock;
  if (work) work();
}

bool GlyphcastDaemonManager::scheduleFontFilesDeletion(const Array& paths, std::chrono::milliseconds limit) {
  // The answer lands on the connection's queue and may come after the wait
  // has ended: the waiter and the handlers share this state.
  struct Answer {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool stored = false;
  };
  auto answer = std::make_shared<Answer>();
  // Reply and error handler both end here, and the first one to arrive decides. The lambda holds
  // its own reference to the state, which thus outlives a caller that has timed out.
  auto finish = [answer](bool stored) {
    {
      std::lock_guard<std::mutex> lock(answer->mutex);
      if (answer->done) return;
      answer->done = true;
      answer->stored = stored;
    }
    answer->changed.notify_all();
  };
  const bool sent =
      connection()
          ->remoteObjectProxy([finish](const platform::ipc::Error& error) {
            OZLog_Error(kOZLogFontRegistration, "scheduleFontFilesDeletion failed - %@", error.description.c_str());
            finish(false);
          })
          .call("scheduleFontFilesDeletion:", {Value(paths)}, [finish](const platform::ipc::Arguments& args) {
            // A missing reply value, or one that is not a bool, counts as not stored.
            finish(!args.empty() && args[0].isValue() && args[0].value().isBool() && args[0].value().boolValue());
          });
  if (!sent) return false;
  std::unique_lock<std::mutex> lock(answer->mutex);
  // The predicate covers an answer that came before the wait began, as well as spurious wakeups.
  if (!answer->changed.wait_for(lock, limit, [&] { return answer->done; })) {
    OZLog_Error(kOZLogFontRegistration, "scheduleFontFilesDeletion got no answer within %d ms",
                static_cast<int>(limit.count()));
    return false;
  }
  return answer->stored;
}

void GlyphcastDaemonManager::synchronizeFontAssets(const Array& assetPaths,
                                                   const std::function<void(bool, const Value&)>& reply) {
  // The handlers may capture locals by reference because the synchronous proxy has run them by the
  // time call returns.
  bool replied = false;
  connection()
      ->synchronousRemoteObjectProxy([](const platform::ipc::Error& error) {
        OZLog_Error(kOZLogFontRegistration, "synchronizeFontAssets failed - %@", error.description.c_str());
      })
      .call("synchronizeFontAssets:reply:", {Value(assetPaths)},
            [&](const platform::ipc::Arguments& args) {
              replied = true;
              if (reply) reply(args.size() > 0 && args[0].value().boolValue(), args.size() > 1 ? args[1].value() : Value());
            });
  // No reply handler ran, so the caller still gets its one answer here.
  if (!replied && reply) reply(false, Value());
}

void GlyphcastDaemonManager::fontChanged(const Array& urls, bool added, int kind) {
  // Nothing changed, so the daemon isn't disturbed.
  if (urls.empty()) return;
  Dictionary notice;
  notice.set("urls", Value(urls));
  notice.set("added", added);
  notice.set("kind", int64_t(kind));
  connection()->remoteObjectProxy([](const platform::ipc::Error&) {}).call(
      "fontChanged:reply:", {Value(std::move(notice))}, [](const platform::ipc::Arguments&) {});
}

Dictionary GlyphcastDaemonManager::requestFonts(const Array& descriptors) {
  Dictionary result;
  connection()
      ->synchronousRemoteObjectProxy([](const platform::ipc::Error& error) {
        OZLog_Error(kOZLogFontRegistration, "requestFonts failed - %@", error.description.c_str());
      })
      .call("requestFonts:reply:", {Value(descriptors)}, [&](const platform::ipc::Arguments& args) {
        if (!args.empty()) result = args[0].value().dictionaryValue();
      });
  return result;
}

}  // namespace platform::fonts
