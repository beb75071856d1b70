#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Value.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Interface.h"

// The font framework's client of the font daemon ("com.orvane.glyphd").
//
// updatingUserFonts() is the update bracket of the user fonts: it runs the
// work while holding an exclusive lock of a lock file outside the fonts
// folders ("/var/run/glyphcast/UpdatingUserFonts.lock" under the system
// root), so that the daemon, which reads the user-font table under the same
// lock (UserFontsUpdateLock), never sees a half-done change. The work must
// not wait for the daemon: the daemon may be waiting for the lock.
//
// Threads: every member may be called from any thread. Calls to the daemon
// travel over one shared connection.
namespace platform::fonts {

inline constexpr const char* kGlyphcastDaemonServiceName = "com.orvane.glyphd";

// Holds the update lock for its lifetime (blocks until it has it). Not
// re-entrant: one thread must not take it twice.
class UserFontsUpdateLock {
 public:
  UserFontsUpdateLock();
  ~UserFontsUpdateLock();
  UserFontsUpdateLock(const UserFontsUpdateLock&) = delete;
  UserFontsUpdateLock& operator=(const UserFontsUpdateLock&) = delete;
  // The lock file's path under the current system root.
  static std::string path();

 private:
  int fFd = -1;
};

class GlyphcastDaemonManager {
 public:
  static GlyphcastDaemonManager& sharedManager();

  // `GlyphcastProtocol` as the daemon exports it (method names and types).
  static const platform::ipc::Interface& glyphcastProtocolInterface();

  // Runs `work` exactly once, under the update lock, before returning.
  void updatingUserFonts(const std::function<void()>& work);
  // Hands unregistered font files (absolute paths) to the daemon, which
  // deletes them later, and waits at most `limit` for its reply: true once
  // the daemon has stored them, false (logged) when it could not be reached,
  // refused them or did not answer in time (a daemon that hangs holds the
  // caller up no longer than that; its late answer is ignored). Must not be
  // called under the update lock.
  static constexpr std::chrono::milliseconds kScheduleDeletionWait{10'000};
  bool scheduleFontFilesDeletion(const Array& paths, std::chrono::milliseconds limit = kScheduleDeletionWait);
  // Asks the daemon for the registered copies of downloadable font assets;
  // `reply` has run (with false and null when the daemon is unreachable)
  // before this returns.
  void synchronizeFontAssets(const Array& assetPaths,
                             const std::function<void(bool, const Value&)>& reply);
  // Tells the daemon that registered fonts changed (fontChanged:reply: with
  // {"urls": file-URL strings, "added": bool, "kind": 0 user fonts, 1
  // profile fonts}). Does not wait for the reply; an unreachable daemon is
  // ignored (it reads the tables afresh when it starts).
  void fontChanged(const Array& urls, bool added, int kind);
  // requestFonts:reply: of the daemon; an empty dictionary when unreachable.
  Dictionary requestFonts(const Array& descriptors);

 private:
  GlyphcastDaemonManager() = default;
  std::shared_ptr<platform::ipc::Connection> connection();

  std::mutex fMutex;
  std::shared_ptr<platform::ipc::Connection> fConnection;
};

}  // namespace platform::fonts
