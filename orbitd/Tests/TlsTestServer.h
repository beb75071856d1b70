#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// Certificates made at test time: a certificate authority and the
// certificates it issues.
class TestCertificate {
 public:
  // A self-signed authority.
  static std::shared_ptr<TestCertificate> authority(const std::string& name);
  // An authority issued by `issuer`.
  static std::shared_ptr<TestCertificate> intermediate(const TestCertificate& issuer, const std::string& name);
  // A server certificate issued by `issuer`, naming the given DNS names and
  // IP addresses; an expired one ended a day ago.
  static std::shared_ptr<TestCertificate> server(const TestCertificate& issuer, const std::vector<std::string>& dns,
                                                 const std::vector<std::string>& ips, bool expired = false);
  ~TestCertificate();

  // The certificate in DER, as the client supplies its anchor.
  std::vector<uint8_t> der() const;
  X509* certificate() const { return fCertificate; }
  EVP_PKEY* key() const { return fKey; }

 private:
  TestCertificate() = default;
  EVP_PKEY* fKey = nullptr;
  X509* fCertificate = nullptr;
};

// A TLS server on 127.0.0.1 (port 0) that serves one connection at a time
// on a thread of its own until it is destroyed.
class TlsTestServer {
 public:
  enum class Mode {
    kEcho,           // handshake, then echo every byte until the client ends
    kNoHandshake,    // accept the TCP connection and never answer
    kSendAndClose,   // handshake, send "hello", then end the stream
    kCloseInHandshake,  // read the client's first bytes, then close
    kResetInHandshake,  // read the client's first bytes, then reset
  };

  // `chain`: the certificates sent after the server's own, issuer first.
  TlsTestServer(Mode mode, std::shared_ptr<TestCertificate> certificate,
                std::vector<std::shared_ptr<TestCertificate>> chain = {});
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  int port() const { return fPort; }
  int accepted() const { return fAccepted; }

 private:
  void serve();
  void serveOne(int fd);

  const Mode fMode;
  std::shared_ptr<TestCertificate> fCertificate;
  std::vector<std::shared_ptr<TestCertificate>> fChain;
  int fListener = -1;
  int fWake = -1;
  int fPort = 0;
  std::atomic<int> fAccepted{0};
  std::thread fThread;
};

// A port on 127.0.0.1 that nothing listens on (bound and closed again).
int closedLoopbackPort();
