#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "OrbitdProtocol.pb.h"
#include "orbitd/Sources/Daemon/OrbitdGnssDeviceManager.h"
#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Event.h"
#include "platform/ipc/Listener.h"

class OrbitdInterfaceTelemetry;
class ProtobufLogger;
class VendorLogger;
namespace Vesk::LogEntry {
class LogEntry;
}

// The IPC front end of orbitd: listens on the service "com.orvane.orbitd",
// admits one entitled client at a time (a newer one replaces it), parses
// each request and hands it to the device manager on the device queue, and
// sends the device manager's responses and indications back as one-way
// dictionary messages ("orbitdResponse" / "orbitdIndication"). Owns the
// device manager, the receive and device queues, the send mutex and the
// optional protocol log and interface telemetry.
//
// Threads: listener and client-connection events, parsing, request logging
// and the EXIT backstop run on the receive queue
// "com.orvane.orbitd.receiveq"; handleTerminationSignal on the signal
// thread; handleResponse and handleIndication on any thread (device queue,
// engine threads, receive queue), serialised by fSendMutex, which also
// guards fRemoteConnection. Their messages leave in that order through the
// send queue "com.orvane.orbitd.sendq" (see sendToClient).
class OrbitdClientManager {
 public:
  static constexpr const char* kServiceName = "com.orvane.orbitd";
  static constexpr const char* kEntitlement = "com.orvane.orbitd";
  // How long an immediate exit waits for queued messages to leave.
  static constexpr uint64_t kExitDrainBudgetNs = 500'000'000ull;
  // The bound of the device queue's backlog: once more requests than this,
  // or more request bytes, wait there (the one just read included), the
  // client is not read until they are down to half of both. Its messages
  // meanwhile wait in the IPC layer's bounded inbox and in the socket.
  static constexpr size_t kMaxBacklogRequests = 1024;
  static constexpr size_t kMaxBacklogBytes = 16u << 20;

  // Builds the queues, the device manager and the logging helpers and
  // resumes the listener. A service socket that cannot be made is logged;
  // the daemon then has no client.
  OrbitdClientManager();
  ~OrbitdClientManager();
  OrbitdClientManager(const OrbitdClientManager&) = delete;
  OrbitdClientManager& operator=(const OrbitdClientManager&) = delete;

  // Queues the device manager's termination handling and returns.
  void handleTerminationSignal();

  // Send one message to the client (dropped with a Warning line when there
  // is none). Any thread.
  void handleResponse(proto::orbitd::Response& response);
  void handleIndication(proto::orbitd::Indication& indication);

  // Lets the messages already queued for the client leave (bounded by
  // kExitDrainBudgetNs) and closes the protocol log's file (archived name,
  // directory pruned); called right before every immediate exit. Any
  // thread; a second caller never returns (the first one's exit ends the
  // process).
  void drainBeforeExit();

 private:
  void handleZyphlinkConnection(const platform::ipc::Event& event);
  bool checkEntitlement(const platform::ipc::Connection& connection);
  void handleZyphlinkMessage(const std::shared_ptr<platform::ipc::Connection>& connection,
                             const platform::ipc::Event& event);
  void handleRequestMessage(const std::shared_ptr<platform::ipc::Connection>& connection,
                            const platform::ipc::Message& message);
  // A request of `bytes` handed to the device queue (receive queue), and
  // one handled (device queue): the client that sent it stops being read
  // while the backlog is above the bound, and is read again once it drained.
  void admitToBacklog(const std::shared_ptr<platform::ipc::Connection>& connection, size_t bytes);
  void releaseFromBacklog(size_t bytes);
  // Under fBacklogMutex: resumes the paused client once the device queue's
  // and the log writer's backlogs are down to half their bounds.
  void resumeIfDrainedLocked(size_t logBytes);
  size_t logBacklogBytes() const;
  Vesk::LogEntry::LogEntry stampLogEntry() const;
  [[noreturn]] void exitNow();
  // Under fSendMutex: hands the message to the client's connection through
  // fSendQueue. An idle send queue sends at once, on the calling thread, so
  // a lone response takes no extra hop; while a send is under way the next
  // messages queue behind it, and a burst of indications is not held up by
  // the socket's copy and the client's wake-ups on the device queue.
  void sendToClient(platform::ipc::Message message);
  // handleResponse without the EXIT answer's claim.
  void sendResponse(proto::orbitd::Response& response);

  std::unique_ptr<OrbitdGnssDeviceManager> fGnssDeviceManager;
  std::shared_ptr<platform::ipc::Listener> fListenerConnection;
  std::shared_ptr<platform::ipc::Connection> fRemoteConnection;  // under fSendMutex
  platform::dispatch::Queue fReceiveQueue;
  platform::dispatch::Queue fDeviceQueue;
  platform::dispatch::Queue fSendQueue;
  std::mutex fSendMutex;
  std::unique_ptr<ProtobufLogger> fProtobufLogger;
  std::unique_ptr<OrbitdInterfaceTelemetry> fInterfaceTelemetry;
  // The requests queued on the device queue and not yet handled, and the
  // client connection suspended for them. Under fBacklogMutex, which is
  // also held around that connection's suspend and resume, so that they
  // pair up.
  // The protocol log's writer holds a copy of each request until it is
  // written (slowly, with some compressions): its queued bytes count in the
  // same bound (fLogWriter: set in the constructor, or null without that
  // log).
  std::mutex fBacklogMutex;
  size_t fBacklogRequests = 0;
  size_t fBacklogBytes = 0;
  VendorLogger* fLogWriter = nullptr;
  std::shared_ptr<platform::ipc::Connection> fPausedConnection;
  // Written on the receive queue, read by the senders.
  std::atomic<uint64_t> fLastRequestTimeNs{0};
  bool fProtobufTextLog = false;
  // An EXIT is answered once, by the device queue or by the receive queue's
  // backstop when the device queue has not answered within a second; the
  // first to set this answers and ends the process.
  std::atomic<bool> fExitAnswered{false};
  std::atomic<bool> fExitStarted{false};  // see drainBeforeExit
};
