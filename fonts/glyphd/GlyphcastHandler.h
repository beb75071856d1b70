#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Endpoint.h"
#include "platform/ipc/Interface.h"

namespace glyphd {

class GlyphcastDaemon;

// One per accepted client connection: its exported object (`GlyphcastDaemonProtocol`).
//
// The handler serves the three check-ins, sendFonts:reply: and the
// read-extension consumption itself and forwards every other method of the
// protocol to the daemon, on the connection's queue, so the current
// connection is still the client's inside the daemon's methods. Methods
// that only the installation service may send (fontChanged:reply:,
// updatingUserFonts:, scheduleFontFilesDeletion:) are refused from anyone
// else. Methods of the protocol that no one serves yet are refused by the
// IPC layer (the caller's error handler runs).
//
// Threads: calls arrive on the connection's own serial queue; fontChanged()
// runs on the daemon's mainHandlerQueue. The flags and the recorded
// identifier are set at check-in and read from both, under fMutex.
// Lifetime: the connection holds the handler through its exported object;
// the handler holds the connection until it is invalidated.
class GlyphcastHandler : public std::enable_shared_from_this<GlyphcastHandler> {
 public:
  static std::shared_ptr<GlyphcastHandler> initWithGlyphcastDaemon(std::shared_ptr<GlyphcastDaemon> daemon);
  ~GlyphcastHandler();
  GlyphcastHandler(const GlyphcastHandler&) = delete;
  GlyphcastHandler& operator=(const GlyphcastHandler&) = delete;

  // The exported object of the handler's connection.
  std::shared_ptr<platform::ipc::ExportedObject> exportedObject();

  // checkin: / checkinForFontPicker: (connection queue).
  void checkin(const platform::ipc::Call& call);
  void checkinForFontPicker(const platform::ipc::Call& call);
  // checkinForNetloomProcess:reply: (connection queue; the reply comes
  // after the web-content process has been served).
  void checkinForNetloomProcess(const platform::ipc::Endpoint& endpoint, const platform::ipc::Call& call);
  // sendFonts:reply: does nothing and never replies.
  void sendFonts(const platform::Value& fonts, const platform::ipc::Call& call);
  // The observer of the "fontChanged" notice (mainHandlerQueue).
  void fontChanged(const platform::Dictionary& notice);
  static bool isProcessIdentifierToIgnore(const std::string& identifier);
  void addWebContentProcessConnection(const std::shared_ptr<platform::ipc::Connection>& connection);
  void removeWebContentProcessConnection(const platform::ipc::Connection* connection);

  bool hasEnumerationEntitlement() const;
  bool hasFontAccessEntitlement() const;
  bool isFontProvider() const;
  std::optional<std::string> processIdentifier() const;
  std::shared_ptr<platform::ipc::Connection> clientConnection() const;
  void setClientConnection(std::shared_ptr<platform::ipc::Connection> connection);
  size_t webcontentProcessConnectionCount() const;

 private:
  explicit GlyphcastHandler(std::shared_ptr<GlyphcastDaemon> daemon) : fServer(std::move(daemon)) {}
  // Sends one message to the client (logged when it fails).
  void sendToClient(const platform::Value& info, const platform::Value& added, const platform::Value& removed);

  const std::shared_ptr<GlyphcastDaemon> fServer;
  mutable std::mutex fMutex;
  bool fHasEnumerationEntitlement = false;   // guarded by fMutex
  bool fHasFontAccessEntitlement = false;    // guarded by fMutex
  bool fIsFontProvider = false;              // guarded by fMutex
  std::optional<std::string> fProcessIdentifier;  // guarded by fMutex
  std::shared_ptr<platform::ipc::Connection> fClientConnection;  // guarded by fMutex
  std::vector<std::shared_ptr<platform::ipc::Connection>> fWebcontentProcessConnections;  // guarded by fMutex
  std::atomic<bool> fObserving{false};
};

}  // namespace glyphd
