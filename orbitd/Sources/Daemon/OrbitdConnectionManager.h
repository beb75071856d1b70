#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "orbitd/Sources/HAL/GnssEmergencySupl.h"
#include "orbitd/Sources/HAL/GnssEmergencySuplConnectionManager.h"
#include "platform/dispatch/Queue.h"

class OrbitdPreferences;
typedef struct ssl_st SSL;

// The engine's TLS connection to a SUPL location server. The server is
// accepted only when its certificate chain leads to the one anchor
// certificate the client supplied with the SUPL initiation (no system roots)
// and its certificate names the host connected to (DNS name or IP address);
// both are checked inside the handshake, before any data is sent. Every
// operation reports a status through the status callback and returns a code
// of gnss::Emergency::Supl::ConnectionManager.
//
// Threads: the engine calls the five operations from its own threads.
// connect() runs name resolution, the TCP connect and the handshake as one
// task on the serial queue "com.orvane.orbitd.suplConnMgr" and waits for it
// on the caller's thread, all under one deadline (10 s); no connect work
// runs after connect() has returned. read, write, close and socketFd are
// serialised by one lock; status callbacks run outside it, on the caller's
// thread.
class OrbitdConnectionManager : public gnss::Emergency::Supl::ConnectionManager {
 public:
  using Status = gnss::Emergency::Supl::Status;
  using ServingCellLteQuery = std::function<bool()>;
  using CertificateProvider = std::function<void(std::vector<uint8_t>&)>;
  using StatusCallback = std::function<void(Status)>;
  using AccountIdProvider = std::function<void(std::string&)>;

  static constexpr const char* kQueueLabel = "com.orvane.orbitd.suplConnMgr";
  static constexpr std::chrono::milliseconds kConnectDeadline{10'000};
  // A read takes at most this many bytes.
  static constexpr size_t kMaxReadSize = 2048;

  // All four callbacks must be set. `preferences` null means the process's
  // (read once here, for the queue's quality of service).
  OrbitdConnectionManager(ServingCellLteQuery servingCellIsLte, CertificateProvider certificate,
                          StatusCallback status, AccountIdProvider accountId,
                          const OrbitdPreferences* preferences = nullptr);
  // Closes an open connection without a status report.
  ~OrbitdConnectionManager() override;
  OrbitdConnectionManager(const OrbitdConnectionManager&) = delete;
  OrbitdConnectionManager& operator=(const OrbitdConnectionManager&) = delete;

  // -2 connected, -3 failure (also while already connected), -4 bad input,
  // -5 the server failed the trust check. Blocks up to the deadline.
  int32_t connect(const std::string& serverName, int port) override;
  // The bytes available now (at most 2048), replacing `out`: their count,
  // 0 when none are available (`out` untouched), -3 on failure or at the
  // end of the stream. Never blocks.
  int32_t read(std::vector<uint8_t>& out) override;
  // One write: the count written (may be short), -4 for empty data, -3 on
  // failure.
  int32_t write(const std::vector<uint8_t>& data) override;
  // -2 when a connection was closed, -3 when none was open.
  int32_t close() override;
  // The connection's socket descriptor, -3 when not connected.
  int32_t socketFd() override;

  bool isConnected() const { return fConnected; }
  // Replaces the 10 s connect deadline (tests).
  void setConnectDeadlineForTesting(std::chrono::milliseconds deadline) { fConnectDeadline = deadline; }

 private:
  struct Attempt;

  // On the SUPL queue: resolves, connects and shakes hands into `attempt`,
  // signalling the waiter as the steps complete.
  void runAttempt(Attempt& attempt);
  void signal(Attempt& attempt);
  // Closes and releases the connection; fIoMutex held.
  void dropConnection();
  void report(Status status) const;

  const ServingCellLteQuery fServingCellIsLte;
  const CertificateProvider fCertificate;
  const StatusCallback fStatus;
  const AccountIdProvider fAccountId;
  platform::dispatch::Queue fQueue;
  std::chrono::milliseconds fConnectDeadline = kConnectDeadline;

  // One connect at a time.
  std::mutex fConnectMutex;
  // Guards the connection below against concurrent read, write and close.
  mutable std::mutex fIoMutex;
  SSL* fSsl = nullptr;
  int32_t fSocketFd = -1;
  bool fEnded = false;  // the peer ended the stream
  std::atomic<bool> fConnected{false};
  std::string fServerName;
  uint16_t fPort = 0;
};

// Logs a SUPL PDU in hex, in chunks of 500 characters ("In" for received,
// "Out" for sent data); no data logs "#supl,PDU is empty". Any thread.
void logSuplPdu(const uint8_t* data, size_t length, bool incoming);
