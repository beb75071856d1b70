#include "consentd/tools/StandInServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace consentd::standin {
namespace {

// Makes a self-signed P-256 certificate for 127.0.0.1 and localhost and
// writes key and certificate into `directory`.
void makeCertificate(const std::filesystem::path& directory, std::filesystem::path& certFile,
                     std::filesystem::path& keyFile) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("cannot make a key");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff));
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                            std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
  }
  X509_sign(cert, key, EVP_sha256());
  certFile = directory / "server.pem";
  keyFile = directory / "server.key";
  FILE* out = std::fopen(certFile.c_str(), "w");
  PEM_write_X509(out, cert);
  std::fclose(out);
  out = std::fopen(keyFile.c_str(), "w");
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  X509_free(cert);
  EVP_PKEY_free(key);
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// One connection, over TLS or plain.
class Stream {
 public:
  Stream(int fd, SSL* ssl) : fFd(fd), fSSL(ssl) {}
  ~Stream() {
    if (fSSL) {
      SSL_shutdown(fSSL);
      SSL_free(fSSL);
    }
    ::close(fFd);
  }
  long read(char* buffer, size_t size) {
    if (fSSL) return SSL_read(fSSL, buffer, static_cast<int>(size));
    return ::recv(fFd, buffer, size, 0);
  }
  bool write(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      long n = fSSL ? SSL_write(fSSL, data.data() + done, static_cast<int>(data.size() - done))
                    : ::send(fFd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fFd;
  SSL* fSSL;
};

}  // namespace

std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
  for (const auto& [field, value] : headers)
    if (field.size() == name.size() && ::strncasecmp(field.data(), name.data(), name.size()) == 0) return value;
  return std::nullopt;
}

StandInServer::StandInServer() : StandInServer(Options{}) {}

StandInServer::StandInServer(Options options) : fOptions(options) {
  ::signal(SIGPIPE, SIG_IGN);
  char pattern[] = "/tmp/consent-server-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
  fDirectory = pattern;
  if (fOptions.tls) {
    std::filesystem::path keyFile;
    makeCertificate(fDirectory, fCAFile, keyFile);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_file(context, fCAFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("cannot load the test certificate");
    fContext = context;
  }
  fListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fListenFd, 64) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  socklen_t length = sizeof address;
  ::getsockname(fListenFd, reinterpret_cast<sockaddr*>(&address), &length);
  fPort = ntohs(address.sin_port);
  if (::pipe2(fStopPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  fAcceptThread = std::thread(&StandInServer::acceptLoop, this);
}

StandInServer::~StandInServer() {
  {
    std::lock_guard lock(fMutex);
    fStopping = true;
  }
  fChanged.notify_all();
  char byte = 0;
  (void)!::write(fStopPipe[1], &byte, 1);
  fAcceptThread.join();
  for (auto& thread : fConnectionThreads) thread.join();
  ::close(fListenFd);
  ::close(fStopPipe[0]);
  ::close(fStopPipe[1]);
  if (fContext) SSL_CTX_free(static_cast<SSL_CTX*>(fContext));
  std::error_code ec;
  std::filesystem::remove_all(fDirectory, ec);
}

std::string StandInServer::baseURL() const {
  return std::string(fOptions.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(fPort);
}

void StandInServer::script(const std::string& path, Reply reply) {
  std::lock_guard lock(fMutex);
  fScripts[path] = std::move(reply);
}

std::vector<ReceivedRequest> StandInServer::requests() const {
  std::lock_guard lock(fMutex);
  return fRequests;
}

std::vector<ReceivedRequest> StandInServer::requestsFor(std::string_view path) const {
  std::vector<ReceivedRequest> found;
  for (auto& request : requests())
    if (request.path == path) found.push_back(request);
  return found;
}

size_t StandInServer::connectionCount() const {
  std::lock_guard lock(fMutex);
  return fConnections;
}

bool StandInServer::waitForRequests(size_t count, int seconds) const {
  std::unique_lock lock(fMutex);
  return fChanged.wait_for(lock, std::chrono::seconds(seconds), [&] { return fRequests.size() >= count; });
}

void StandInServer::releaseStalls() {
  {
    std::lock_guard lock(fMutex);
    ++fStallGeneration;
  }
  fChanged.notify_all();
}

void StandInServer::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{fListenFd, POLLIN, 0}, {fStopPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    int fd = ::accept4(fListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(fMutex);
    ++fConnections;
    fConnectionThreads.emplace_back(&StandInServer::serve, this, fd);
  }
}

void StandInServer::serve(int fd) {
  SSL* ssl = nullptr;
  if (fContext) {
    ssl = SSL_new(static_cast<SSL_CTX*>(fContext));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      ::close(fd);
      return;
    }
  }
  Stream stream(fd, ssl);
  std::string data;
  char buffer[4096];
  size_t headerEnd = std::string::npos;
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
    long n = stream.read(buffer, sizeof buffer);
    if (n <= 0 || data.size() > (1u << 20)) return;
    data.append(buffer, static_cast<size_t>(n));
  }
  ReceivedRequest request;
  std::string head = data.substr(0, headerEnd);
  size_t lineEnd = head.find("\r\n");
  std::string requestLine = head.substr(0, lineEnd);
  size_t space1 = requestLine.find(' ');
  size_t space2 = requestLine.find(' ', space1 + 1);
  if (space1 == std::string::npos || space2 == std::string::npos) return;
  request.method = requestLine.substr(0, space1);
  request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  request.path = request.target.substr(0, request.target.find('?'));
  size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (position < head.size()) {
    size_t end = head.find("\r\n", position);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(position, end - position);
    if (size_t colon = line.find(':'); colon != std::string::npos) {
      size_t valueStart = line.find_first_not_of(' ', colon + 1);
      request.headers.emplace_back(line.substr(0, colon),
                                   valueStart == std::string::npos ? "" : line.substr(valueStart));
    }
    position = end + 2;
  }
  size_t contentLength = 0;
  if (auto length = request.header("Content-Length")) contentLength = std::strtoul(length->c_str(), nullptr, 10);
  request.body = data.substr(headerEnd + 4);
  while (request.body.size() < contentLength) {
    long n = stream.read(buffer, sizeof buffer);
    if (n <= 0) return;
    request.body.append(buffer, static_cast<size_t>(n));
  }
  Reply reply{404, "{}", {}, false};
  {
    std::unique_lock lock(fMutex);
    fRequests.push_back(request);
    fChanged.notify_all();
    if (auto found = fScripts.find(request.path); found != fScripts.end()) reply = found->second;
    if (reply.stall) {
      uint64_t generation = fStallGeneration;
      fChanged.wait(lock, [&] { return fStopping || fStallGeneration != generation; });
      if (fStopping) return;
    }
  }
  std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
  response += "Content-Type: application/json\r\nConnection: close\r\n";
  for (const auto& [name, value] : reply.headers) response += name + ": " + value + "\r\n";
  response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
  stream.write(response);
}

}  // namespace consentd::standin
