/*
 * Makes short-lived X.509 certificates with OpenSSL and runs a TLS server on loopback that behaves
 * well or badly depending on its mode. A root signs itself, and intermediates and server
 * certificates are signed with the key of the issuer passed in. The server owns one thread, which
 * accepts clients and serves them one after another, so a second client waits until the first is
 * gone. That thread waits on its sockets together with an eventfd; the destructor writes to the
 * eventfd and joins the thread before closing the descriptors.
 */
#include "orbitd/Tests/TlsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

EVP_PKEY* makeKey() { return EVP_EC_gen("P-256"); }

// `value` is in the syntax of OpenSSL's configuration files, such as `critical,CA:TRUE`. The
// context carries both certificates because some values are computed from them: `hash` from the
// subject's public key, `keyid:always` from the issuer's key identifier. X509_add_ext stores a
// copy, so the extension is freed here.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (!extension) throw std::runtime_error("extension " + value);
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// Returns a certificate without issuer, extensions or signature. The caller adds these and signs
// last, as the signature covers everything else.
X509* makeCertificate(EVP_PKEY* key, const std::string& commonName, long serial, bool expired = false) {
  X509* certificate = X509_new();
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  // Offsets are in seconds from now. An expired certificate was valid from two days ago to one day
  // ago; others are valid from an hour ago, which allows for small clock differences, until a day
  // from now.
  X509_gmtime_adj(X509_getm_notBefore(certificate), expired ? -2 * 86400 : -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), expired ? -86400 : 86400);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  return certificate;
}

}  // namespace

std::shared_ptr<TestCertificate> TestCertificate::authority(const std::string& name) {
  std::shared_ptr<TestCertificate> made(new TestCertificate);
  made->fKey = makeKey();
  made->fCertificate = makeCertificate(made->fKey, name, 1);
  X509_set_issuer_name(made->fCertificate, X509_get_subject_name(made->fCertificate));
  addExtension(made->fCertificate, made->fCertificate, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(made->fCertificate, made->fCertificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Certificates signed by this one refer to this identifier through `keyid:always`, so an issuer
  // without it would make their addExtension call throw.
  addExtension(made->fCertificate, made->fCertificate, NID_subject_key_identifier, "hash");
  X509_sign(made->fCertificate, made->fKey, EVP_sha256());
  return made;
}

namespace {
// Certificates of one issuer need different serial numbers. Roots use 1, so these start well clear
// of it.
std::atomic<long> gSerial{100};
}  // namespace

std::shared_ptr<TestCertificate> TestCertificate::intermediate(const TestCertificate& issuer, const std::string& name) {
  std::shared_ptr<TestCertificate> made(new TestCertificate);
  made->fKey = makeKey();
  made->fCertificate = makeCertificate(made->fKey, name, gSerial++);
  X509_set_issuer_name(made->fCertificate, X509_get_subject_name(issuer.fCertificate));
  addExtension(made->fCertificate, issuer.fCertificate, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(made->fCertificate, issuer.fCertificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(made->fCertificate, issuer.fCertificate, NID_subject_key_identifier, "hash");
  addExtension(made->fCertificate, issuer.fCertificate, NID_authority_key_identifier, "keyid:always");
  X509_sign(made->fCertificate, issuer.fKey, EVP_sha256());
  return made;
}

// A certificate that can't sign others. With no DNS name the common name is just `server`, and
// with neither names nor addresses the alternative name extension is left out.
std::shared_ptr<TestCertificate> TestCertificate::server(const TestCertificate& issuer,
                                                         const std::vector<std::string>& dns,
                                                         const std::vector<std::string>& ips, bool expired) {
  std::shared_ptr<TestCertificate> made(new TestCertificate);
  made->fKey = makeKey();
  made->fCertificate = makeCertificate(made->fKey, dns.empty() ? "server" : dns.front(), gSerial++, expired);
  X509_set_issuer_name(made->fCertificate, X509_get_subject_name(issuer.fCertificate));
  std::string names;
  auto addName = [&names](const char* kind, const std::string& value) {
    if (!names.empty()) names.append(",");
    names.append(kind).append(value);
  };
  for (const auto& d : dns) addName("DNS:", d);
  for (const auto& ip : ips) addName("IP:", ip);
  addExtension(made->fCertificate, issuer.fCertificate, NID_basic_constraints, "critical,CA:FALSE");
  if (!names.empty()) addExtension(made->fCertificate, issuer.fCertificate, NID_subject_alt_name, names);
  addExtension(made->fCertificate, issuer.fCertificate, NID_ext_key_usage, "serverAuth");
  addExtension(made->fCertificate, issuer.fCertificate, NID_authority_key_identifier, "keyid:always");
  X509_sign(made->fCertificate, issuer.fKey, EVP_sha256());
  return made;
}

TestCertificate::~TestCertificate() {
  if (fCertificate) X509_free(fCertificate);
  if (fKey) EVP_PKEY_free(fKey);
}

std::vector<uint8_t> TestCertificate::der() const {
  unsigned char* bytes = nullptr;
  // With a null pointer i2d_X509 allocates the buffer itself, which is why it is freed below. A
  // negative length means failure and gives an empty vector.
  const int length = i2d_X509(fCertificate, &bytes);
  std::vector<uint8_t> out(bytes, bytes + (length > 0 ? length : 0));
  OPENSSL_free(bytes);
  return out;
}

TlsTestServer::TlsTestServer(Mode mode, std::shared_ptr<TestCertificate> certificate,
                             std::vector<std::shared_ptr<TestCertificate>> chain)
    : fMode(mode), fCertificate(std::move(certificate)), fChain(std::move(chain)) {
  fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one, which getsockname then tells. As the socket listens
  // before the constructor returns, a client can connect at once, even if the thread has not
  // started yet.
  address.sin_port = 0;
  if (::bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fListener, 8) != 0) {
    throw std::runtime_error("listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length);
  fPort = ntohs(address.sin_port);
  fWake = ::eventfd(0, EFD_CLOEXEC);
  fThread = std::thread([this] { serve(); });
}

TlsTestServer::~TlsTestServer() {
  const uint64_t one = 1;
  // Nothing reads the eventfd, so it stays readable after this one write and ends every later wait
  // too, in serve() as well as in serveOne().
  [[maybe_unused]] const ssize_t written = ::write(fWake, &one, sizeof one);
  fThread.join();
  ::close(fListener);
  ::close(fWake);
}

void TlsTestServer::serve() {
  // A client that goes away mid-write must not end the test process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  // The mask belongs to this thread alone. With the signal blocked, writing to a closed connection
  // fails with an error instead.
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  for (;;) {
    struct pollfd fds[2] = {{fListener, POLLIN, 0}, {fWake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    const int fd = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counted before the handshake, so clients that go on to refuse the certificate are included.
    ++fAccepted;
    serveOne(fd);
    ::close(fd);
  }
}

void TlsTestServer::serveOne(int fd) {
  auto stopped = [this] {
    struct pollfd p = {fWake, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  };
  // Waits for the client's bytes, or until the server is destroyed.
  auto readable = [&] {
    for (;;) {
      struct pollfd fds[2] = {{fd, POLLIN, 0}, {fWake, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return false;
      return true;
    }
  };
  if (fMode == Mode::kNoHandshake) {
    // Drops what the client sends without answering, until the client leaves or the server is
    // destroyed.
    while (readable()) {
      char scratch[256];
      if (::read(fd, scratch, sizeof scratch) <= 0) return;
    }
    return;
  }
  if (fMode == Mode::kCloseInHandshake || fMode == Mode::kResetInHandshake) {
    char scratch[4096];
    // The client's first message has to be read before closing: on Linux, closing a socket with
    // unread data sends a reset, and the two modes would look the same to the client.
    if (!readable() || ::read(fd, scratch, sizeof scratch) <= 0) return;
    if (fMode == Mode::kResetInHandshake) {
      // Closing with linger 0 sends a reset instead of the end of the stream.
      struct linger abort = {1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    return;
  }
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(context, fCertificate->certificate());
  SSL_CTX_use_PrivateKey(context, fCertificate->key());
  // The add1 call takes its own reference, so the certificates in `fChain` keep theirs. They are
  // sent after the server's own certificate.
  for (const auto& issuer : fChain) SSL_CTX_add1_chain_cert(context, issuer->certificate());
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  // SSL_accept blocks, so the first bytes are awaited through readable(), which also ends when the
  // server is destroyed. SSL_set_fd does not hand over the descriptor, so serve() still closes it.
  if (readable() && SSL_accept(ssl) == 1) {
    if (fMode == Mode::kSendAndClose) {
      SSL_write(ssl, "hello", 5);
      // Sends the TLS closing message, so the client sees an orderly end after `hello` and not a
      // cut connection.
      SSL_shutdown(ssl);
    } else {
      char buffer[4096];
      while (!stopped() && readable()) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) break;
        if (SSL_write(ssl, buffer, n) <= 0) break;
      }
    }
  }
  SSL_free(ssl);
  SSL_CTX_free(context);
}

// Binds a port chosen by the system, notes its number and gives it back without ever listening, so
// that a connection to it is refused.
int closedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}
