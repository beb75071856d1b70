#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// A stand-in family-permission server for tests and the demo: HTTPS (or
// plain HTTP) on 127.0.0.1 at a port the system picks, with a fresh
// self-signed certificate for 127.0.0.1 and localhost written to caFile().
// Replies are scripted per path (the path without its query); unscripted
// paths answer 404. Every request is recorded with its headers and body.
// A reply may stall: the server then holds the connection until
// releaseStalls() or the server's end.
//
// Threads: every member may be called from any thread; connections are
// served on threads of their own.
namespace consentd::standin {

struct Reply {
  Reply(int status = 200, std::string body = "{}", std::vector<std::pair<std::string, std::string>> headers = {},
        bool stall = false)
      : status(status), body(std::move(body)), headers(std::move(headers)), stall(stall) {}
  int status = 200;
  std::string body;  // sent as application/json
  std::vector<std::pair<std::string, std::string>> headers;
  bool stall = false;
};

struct ReceivedRequest {
  std::string method;
  std::string target;  // path with query
  std::string path;    // without query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The value of a header (case-insensitive), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

class StandInServer {
 public:
  struct Options {
    bool tls = true;
  };

  StandInServer();
  explicit StandInServer(Options options);
  ~StandInServer();
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  uint16_t port() const { return fPort; }
  // "https://127.0.0.1:<port>" (or http).
  std::string baseURL() const;
  // The certificate to trust (PEM); empty for plain HTTP.
  const std::filesystem::path& caFile() const { return fCAFile; }

  void script(const std::string& path, Reply reply);
  std::vector<ReceivedRequest> requests() const;
  // Requests for one path.
  std::vector<ReceivedRequest> requestsFor(std::string_view path) const;
  // Connections accepted so far (also those that never sent a request).
  size_t connectionCount() const;
  // Waits (up to `seconds`) until `count` requests have arrived.
  bool waitForRequests(size_t count, int seconds = 20) const;
  void releaseStalls();

 private:
  void acceptLoop();
  void serve(int fd);

  Options fOptions;
  int fListenFd = -1;
  int fStopPipe[2] = {-1, -1};
  uint16_t fPort = 0;
  std::filesystem::path fDirectory;
  std::filesystem::path fCAFile;
  void* fContext = nullptr;  // SSL_CTX

  mutable std::mutex fMutex;
  mutable std::condition_variable fChanged;
  std::map<std::string, Reply> fScripts;
  std::vector<ReceivedRequest> fRequests;
  size_t fConnections = 0;
  bool fStopping = false;
  uint64_t fStallGeneration = 0;
  std::thread fAcceptThread;
  std::vector<std::thread> fConnectionThreads;
};

}  // namespace consentd::standin
