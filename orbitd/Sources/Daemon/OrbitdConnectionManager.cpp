#include "orbitd/Sources/Daemon/OrbitdConnectionManager.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"

namespace {

using Clock = std::chrono::steady_clock;
using Status = gnss::Emergency::Supl::Status;

constexpr size_t kPduChunkCharacters = 500;
// A write waits at most this long for the socket to take bytes.
constexpr auto kWriteWait = std::chrono::seconds(10);

// The stream states the "bad state" lines print.
enum StreamStatus : unsigned long { kStreamNotOpen = 0, kStreamOpening = 1, kStreamOpen = 2, kStreamError = 7 };

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1'000'000));
}

// Waits until `fd` is ready for `events` or the deadline passes; false on
// timeout or error.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    struct pollfd p = {fd, events, 0};
    const int result = ::poll(&p, 1, millisecondsUntil(deadline));
    if (result > 0) return true;
    if (result == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Keeps a write to a socket whose peer went away from raising SIGPIPE in
// this thread; a SIGPIPE it caused is consumed before the mask is restored.
// errno leaves the scope as the guarded call set it (the consuming wait
// would otherwise leave EAGAIN).
class ScopedNoSigpipe {
 public:
  ScopedNoSigpipe() {
    sigemptyset(&fPipe);
    sigaddset(&fPipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    fWasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &fPipe, &fOld);
  }
  ~ScopedNoSigpipe() {
    const int error = errno;
    if (!fWasPending) {
      const struct timespec zero = {0, 0};
      while (sigtimedwait(&fPipe, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &fOld, nullptr);
    errno = error;
  }
  ScopedNoSigpipe(const ScopedNoSigpipe&) = delete;
  ScopedNoSigpipe& operator=(const ScopedNoSigpipe&) = delete;

 private:
  sigset_t fPipe;
  sigset_t fOld;
  bool fWasPending = false;
};

std::string lastTlsError() {
  const unsigned long code = ERR_peek_last_error();
  if (code == 0) return "no TLS error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// The result of a name resolution that may outlive the connect waiting for
// it (resolution cannot be cancelled).
struct Resolution {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int error = 0;
  addrinfo* addresses = nullptr;
  ~Resolution() {
    if (addresses) ::freeaddrinfo(addresses);
  }
};

}  // namespace

// One connect: the event flags of the read and write side of the
// connection, written on the SUPL queue and read by the waiter under
// `mutex`, and what the attempt made.
struct OrbitdConnectionManager::Attempt {
  std::string host;
  uint16_t port = 0;
  Clock::time_point deadline;
  SSL_CTX* context = nullptr;

  std::mutex mutex;
  std::condition_variable signalled;
  bool done = false;
  bool readOpened = false;
  bool writeOpened = false;
  bool writeCanAcceptBytes = false;
  bool trustVerified = false;
  unsigned long readStatus = kStreamNotOpen;
  unsigned long writeStatus = kStreamNotOpen;
  // The stream error, when one occurred.
  std::string errorDomain;
  long errorCode = 0;
  std::string errorDescription;

  int fd = -1;
  SSL* ssl = nullptr;
};

OrbitdConnectionManager::OrbitdConnectionManager(ServingCellLteQuery servingCellIsLte,
                                                 CertificateProvider certificate, StatusCallback status,
                                                 AccountIdProvider accountId, const OrbitdPreferences* preferences)
    : fServingCellIsLte(std::move(servingCellIsLte)),
      fCertificate(std::move(certificate)),
      fStatus(std::move(status)),
      fAccountId(std::move(accountId)),
      fQueue([preferences] {
        const OrbitdPreferences& prefs = preferences ? *preferences : *OrbitdPreferences::instance();
        auto attributes = platform::dispatch::QueueAttributes::make(prefs.maxSchedulerQos(), 0);
        if (!attributes) orbitd::log::warning().notice("#supl,null queue attr");
        return platform::dispatch::Queue::serial(kQueueLabel, attributes);
      }()) {}

OrbitdConnectionManager::~OrbitdConnectionManager() {
  std::lock_guard<std::mutex> lock(fIoMutex);
  dropConnection();
}

void OrbitdConnectionManager::report(Status status) const {
  if (fStatus) fStatus(status);
}

void OrbitdConnectionManager::dropConnection() {
  fConnected = false;
  if (fSsl) {
    ScopedNoSigpipe noSigpipe;
    SSL_shutdown(fSsl);  // one close_notify, not waiting for the peer's
    SSL_free(fSsl);
    fSsl = nullptr;
  }
  if (fSocketFd >= 0) ::close(fSocketFd);
  fSocketFd = -1;
  fEnded = false;
  fServerName.clear();
  fPort = 0;
}

void OrbitdConnectionManager::signal(Attempt& attempt) {
  // Called with attempt.mutex held.
  attempt.done = true;
  attempt.signalled.notify_one();
}

void OrbitdConnectionManager::runAttempt(Attempt& attempt) {
  const auto& log = orbitd::log::general();
  auto streamError = [&](const char* domain, long code, std::string description) {
    std::lock_guard<std::mutex> lock(attempt.mutex);
    log.error("#supl,processREvent,read stream error");
    attempt.readOpened = false;
    attempt.readStatus = kStreamError;
    attempt.writeStatus = kStreamError;
    attempt.errorDomain = domain;
    attempt.errorCode = code;
    attempt.errorDescription = std::move(description);
    signal(attempt);
  };
  {
    std::lock_guard<std::mutex> lock(attempt.mutex);
    attempt.readStatus = kStreamOpening;
    attempt.writeStatus = kStreamOpening;
  }

  // Name resolution, in a thread of its own so that the deadline holds.
  auto resolution = std::make_shared<Resolution>();
  std::thread([resolution, host = attempt.host, port = std::to_string(attempt.port)] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    std::lock_guard<std::mutex> lock(resolution->mutex);
    resolution->error = error;
    resolution->addresses = error == 0 ? found : nullptr;
    resolution->finished = true;
    resolution->done.notify_one();
  }).detach();
  {
    std::unique_lock<std::mutex> lock(resolution->mutex);
    if (!resolution->done.wait_until(lock, attempt.deadline, [&] { return resolution->finished; })) return;
    if (resolution->error != 0) {
      const int error = resolution->error;
      lock.unlock();
      streamError("NetDB", error, ::gai_strerror(error));
      return;
    }
  }

  // TCP connect to the first address that answers.
  int fd = -1;
  int lastError = ECONNREFUSED;
  for (addrinfo* a = resolution->addresses; a && fd < 0; a = a->ai_next) {
    const int candidate = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (candidate < 0) {
      lastError = errno;
      continue;
    }
    if (::connect(candidate, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
      lastError = errno;
      ::close(candidate);
      continue;
    }
    if (!waitFor(candidate, POLLOUT, attempt.deadline)) {
      ::close(candidate);
      if (Clock::now() >= attempt.deadline) return;
      continue;
    }
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(candidate, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
      lastError = error;
      ::close(candidate);
      continue;
    }
    fd = candidate;
  }
  if (fd < 0) {
    streamError("POSIX", lastError, std::strerror(lastError));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(attempt.mutex);
    attempt.fd = fd;
    log.debug("#supl write stream opened");
    attempt.writeOpened = true;
  }

  // TLS handshake, with the chain and the host checked inside it.
  SSL* ssl = SSL_new(attempt.context);
  if (!ssl) {
    streamError("TLS", static_cast<long>(ERR_peek_last_error()), lastTlsError());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(attempt.mutex);
    attempt.ssl = ssl;
  }
  SSL_set_fd(ssl, fd);
  in6_addr address6;
  in_addr address4;
  const bool isIpAddress = ::inet_pton(AF_INET, attempt.host.c_str(), &address4) == 1 ||
                           ::inet_pton(AF_INET6, attempt.host.c_str(), &address6) == 1;
  if (isIpAddress) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), attempt.host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, attempt.host.c_str());
    SSL_set1_host(ssl, attempt.host.c_str());
  }
  for (;;) {
    ERR_clear_error();
    errno = 0;
    int result;
    {
      ScopedNoSigpipe noSigpipe;
      result = SSL_connect(ssl);
    }
    const int systemError = errno;
    if (result == 1) break;
    const int error = SSL_get_error(ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      if (!waitFor(fd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, attempt.deadline)) return;
      continue;
    }
    const long verify = SSL_get_verify_result(ssl);
    if (verify != X509_V_OK) {
      // The streams opened, but the server is not the one the anchor vouches for.
      std::lock_guard<std::mutex> lock(attempt.mutex);
      log.fault("#supl: Invalid trust (EV) error: %{public}@", X509_verify_cert_error_string(verify));
      attempt.readOpened = true;
      attempt.readStatus = kStreamOpen;
      attempt.writeCanAcceptBytes = true;
      attempt.writeStatus = kStreamOpen;
      attempt.trustVerified = false;
      signal(attempt);
      return;
    }
    // A peer that went away shows as a system error with its errno (a
    // reset), as one without (the end of the stream) or as TLS's own
    // unexpected end of the stream.
    const bool endOfStream = (error == SSL_ERROR_SYSCALL && systemError == 0) ||
                             ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
    if (endOfStream) {
      streamError("TLS", ECONNRESET, "the server closed the connection during the handshake");
    } else if (error == SSL_ERROR_SYSCALL) {
      streamError("POSIX", systemError, std::strerror(systemError));
    } else {
      streamError("TLS", static_cast<long>(error), lastTlsError());
    }
    return;
  }

  std::lock_guard<std::mutex> lock(attempt.mutex);
  log.debug("#supl,processREvent,read stream opened");
  attempt.readOpened = true;
  attempt.readStatus = kStreamOpen;
  log.debug("#supl write stream can accept bytes");
  attempt.writeCanAcceptBytes = true;
  attempt.writeStatus = kStreamOpen;
  // Both streams are ready: the trust check. The handshake only succeeds
  // with a verified chain; check that a certificate was in fact verified.
  X509* peer = SSL_get1_peer_certificate(ssl);
  attempt.trustVerified = peer != nullptr && SSL_get_verify_result(ssl) == X509_V_OK;
  if (peer) X509_free(peer);
  if (!attempt.trustVerified) log.fault("#supl unable to obtain trust");
  signal(attempt);
}

int32_t OrbitdConnectionManager::connect(const std::string& serverName, int port) {
  const auto& log = orbitd::log::general();
  if (serverName.empty() || port <= 0 || port > 65535) {
    log.fault("#supl,connect,bad inputs,serverName,%{private}s,port,%{public}d",
              serverName.empty() ? "(null)" : serverName.c_str(), port);
    report(Status::kConnInputErr);
    return kBadInput;
  }
  std::lock_guard<std::mutex> connectLock(fConnectMutex);
  log.debug("#supl,connect,opening server,%s,port,%d", serverName.c_str(), port);
  if (fConnected) {
    std::string peer;
    uint16_t peerPort;
    {
      std::lock_guard<std::mutex> lock(fIoMutex);
      peer = fServerName;
      peerPort = fPort;
    }
    log.error("#supl,connect,connection still open to serverName,%{private}s,port,%{public}d", peer.c_str(),
              static_cast<int>(peerPort));
    report(Status::kConnInputErr);
    return kFailure;
  }

  // The data service the connection should use, and the subscriber it is
  // made for: this network stack has no per-connection equivalent of
  // either, so they are asked for and not applied.
  if (fServingCellIsLte && fServingCellIsLte()) {
    log.debug("#supl,connect,using LTE,service type set to Emergency");
  } else {
    log.debug("#supl,connect,not using LTE,service type set to EmergencyLocation");
  }
  std::string accountId;
  if (fAccountId) fAccountId(accountId);

  // Trust only the client's anchor: no system roots, verification on.
  std::vector<uint8_t> anchorBytes;
  if (fCertificate) fCertificate(anchorBytes);
  const unsigned char* cursor = anchorBytes.data();
  X509* anchor = anchorBytes.empty() ? nullptr : d2i_X509(nullptr, &cursor, static_cast<long>(anchorBytes.size()));
  if (!anchor) {
    log.fault("#supl unable to read SUPL certificate data");
    log.error("#supl,connect,SSL failure");
    report(Status::kConnSocketErr);
    return kTrustFailure;
  }
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
  PLATFORM_ASSERT(log, context != nullptr);  // "sslDictionary alloc"
  SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_mode(context.get(), SSL_MODE_ENABLE_PARTIAL_WRITE);
  // The anchor may sit anywhere in the server's chain: a root, an
  // intermediate or the server's own certificate. The chain still has to
  // reach it, be in date and name the host.
  X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(context.get()), X509_V_FLAG_PARTIAL_CHAIN);
  X509_STORE* store = SSL_CTX_get_cert_store(context.get());
  const bool anchored = X509_STORE_add_cert(store, anchor) == 1;
  X509_free(anchor);
  if (!anchored) {
    log.fault("#supl unable to set anchor certs status,%{public}d", static_cast<int>(ERR_peek_last_error()));
    log.error("#supl,connect,SSL failure");
    report(Status::kConnSocketErr);
    return kTrustFailure;
  }

  Attempt attempt;
  attempt.host = serverName;
  attempt.port = static_cast<uint16_t>(port);
  attempt.deadline = Clock::now() + fConnectDeadline;
  attempt.context = context.get();
  fQueue.async([this, &attempt] { runAttempt(attempt); });
  bool timedOut;
  {
    std::unique_lock<std::mutex> lock(attempt.mutex);
    timedOut = !attempt.signalled.wait_until(lock, attempt.deadline, [&] { return attempt.done; });
    if (timedOut) timedOut = !attempt.done;  // read once more
  }
  // The attempt ends at the deadline at the latest; after this no connect
  // work runs.
  fQueue.sync([] {});
  if (timedOut) log.error("#supl,connect,timeout waiting for connection");

  auto dropAttempt = [&attempt] {
    if (attempt.ssl) SSL_free(attempt.ssl);
    if (attempt.fd >= 0) ::close(attempt.fd);
    attempt.ssl = nullptr;
    attempt.fd = -1;
  };
  auto logStreamError = [&] {
    if (attempt.errorCode == 0) return;
    log.error("#supl,err,%{public}s",
              ("domain," + (attempt.errorDomain.empty() ? std::string("unkwn") : attempt.errorDomain) +
               ",streamErrCode," + std::to_string(attempt.errorCode) + ",streamErrDescription," +
               attempt.errorDescription)
                  .c_str());
  };
  if (!attempt.readOpened) {
    log.error("#supl,read stream in bad state streamStatus,%{public}lu", attempt.readStatus);
    logStreamError();
    dropAttempt();
    report(Status::kConnSocketErr);
    return kFailure;
  }
  if (!attempt.writeOpened) {
    log.error("#supl,write stream in bad state streamStatus,%{public}lu", attempt.writeStatus);
    logStreamError();
    dropAttempt();
    report(Status::kConnSocketErr);
    return kFailure;
  }
  if (!attempt.trustVerified) {
    log.error("#supl,connect,SSL failure");
    dropAttempt();
    report(Status::kConnSocketErr);
    return kTrustFailure;
  }
  log.notice("#supl,connect,success");
  {
    std::lock_guard<std::mutex> lock(fIoMutex);
    fSsl = attempt.ssl;
    fSocketFd = attempt.fd;
    fEnded = false;
    fServerName = serverName;
    fPort = static_cast<uint16_t>(port);
    fConnected = true;
  }
  report(Status::kConnSuccess);
  return kDone;
}

int32_t OrbitdConnectionManager::read(std::vector<uint8_t>& out) {
  const auto& log = orbitd::log::general();
  std::unique_lock<std::mutex> lock(fIoMutex);
  if (!fConnected) {
    lock.unlock();
    log.fault("#supl connection not open");
    report(Status::kReadSocketErr);
    return kFailure;
  }
  int result = 0;
  uint8_t buffer[kMaxReadSize];
  if (!fEnded) {
    struct pollfd p = {fSocketFd, POLLIN, 0};
    if (SSL_pending(fSsl) <= 0 && ::poll(&p, 1, 0) <= 0) {
      log.debug("#supl ZBReadStreamHasBytesAvailable failed");
      return 0;
    }
    ERR_clear_error();
    {
      ScopedNoSigpipe noSigpipe;  // a read may answer the peer
      result = SSL_read(fSsl, buffer, static_cast<int>(sizeof buffer));
    }
    if (result <= 0) {
      const int error = SSL_get_error(fSsl, result);
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        result = 0;  // only part of a record has come
      } else {
        // The end of the stream, or a broken connection: either way no data
        // will come, which the engine must learn instead of polling for ever.
        fEnded = true;
        result = -1;
      }
    }
  } else {
    result = -1;
  }
  lock.unlock();
  log.notice("#supl Read retVal,%{public}d", result);
  if (result < 0) {
    report(Status::kReadSocketErr);
    return kFailure;
  }
  logSuplPdu(buffer, static_cast<size_t>(result), true);
  if (result == 0) return 0;
  out.assign(buffer, buffer + result);
  return result;
}

int32_t OrbitdConnectionManager::write(const std::vector<uint8_t>& data) {
  const auto& log = orbitd::log::general();
  if (data.empty()) {
    log.fault("#supl,writeHelper,bad_inputs,nullBuf,%{public}d,size,%{public}zu", data.data() == nullptr ? 1 : 0,
              data.size());
    report(Status::kWriteInputErr);
    return kBadInput;
  }
  std::unique_lock<std::mutex> lock(fIoMutex);
  if (!fConnected) {
    lock.unlock();
    log.error("#supl,writeHelper,not open");
    report(Status::kWriteSocketErr);
    return kFailure;
  }
  const int length = static_cast<int>(std::min<size_t>(data.size(), INT32_MAX));
  const auto deadline = Clock::now() + kWriteWait;
  int result;
  for (;;) {
    ERR_clear_error();
    {
      ScopedNoSigpipe noSigpipe;
      result = SSL_write(fSsl, data.data(), length);
    }
    if (result > 0) break;
    const int error = SSL_get_error(fSsl, result);
    if ((error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) &&
        waitFor(fSocketFd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline)) {
      continue;
    }
    result = -1;
    break;
  }
  lock.unlock();
  log.notice("#supl,writeHelper,retVal,%{public}d", result);
  if (result < 0) {
    report(Status::kWriteSocketErr);
    return kFailure;
  }
  logSuplPdu(data.data(), data.size(), false);
  return result;
}

int32_t OrbitdConnectionManager::close() {
  bool wasConnected;
  {
    std::lock_guard<std::mutex> lock(fIoMutex);
    wasConnected = fConnected;
    if (wasConnected) dropConnection();
  }
  if (!wasConnected) {
    orbitd::log::general().error("#supl,close,not_open");
    report(Status::kConnCloseFailed);
    return kFailure;
  }
  report(Status::kConnClose);
  return kDone;
}

int32_t OrbitdConnectionManager::socketFd() {
  std::unique_lock<std::mutex> lock(fIoMutex);
  if (!fConnected) {
    lock.unlock();
    orbitd::log::general().fault("#supl connection not open");
    report(Status::kGetFdSocketErr);
    return kFailure;
  }
  return fSocketFd;
}

void logSuplPdu(const uint8_t* data, size_t length, bool incoming) {
  const auto& log = orbitd::log::general();
  if (!data || length == 0) {
    log.error("#supl,PDU is empty");
    return;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    hex.push_back(kDigits[data[i] >> 4]);
    hex.push_back(kDigits[data[i] & 0x0f]);
  }
  const size_t chunks = (hex.size() + kPduChunkCharacters - 1) / kPduChunkCharacters;
  for (size_t i = 0; i < chunks; ++i) {
    const std::string chunk = hex.substr(i * kPduChunkCharacters, kPduChunkCharacters);
    log.notice("#supl,#pdu,%{private}zu,of,%{private}zu,%{private}s,%{private}s", i + 1, chunks, chunk.c_str(),
               incoming ? "In" : "Out");
  }
}
