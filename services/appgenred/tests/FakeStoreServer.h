#pragma once

// A store lookup service on loopback for tests: plain HTTP/1.1 on 127.0.0.1
// with a port chosen by the system, one request per connection. A handler
// answers each request; every request is recorded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace appgenred::testing {

struct StoreRequest {
  std::string path;
  std::map<std::string, std::string> query;  // decoded
  std::map<std::string, std::string> headers;  // names in lower case
  std::string rawTarget;
};

struct StoreResponse {
  int status = 200;
  std::string body;
};

inline std::string percentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

class FakeStoreServer {
 public:
  using Handler = std::function<StoreResponse(const StoreRequest&)>;

  explicit FakeStoreServer(Handler handler) : fHandler(std::move(handler)) {
    fSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fSocket, 16);
    socklen_t length = sizeof address;
    getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length);
    fPort = ntohs(address.sin_port);
    fThread = std::thread([this] { serve(); });
  }
  ~FakeStoreServer() {
    fStop = true;
    fThread.join();
    close(fSocket);
  }

  std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(fPort); }
  std::vector<StoreRequest> requests() const {
    std::lock_guard lock(fMutex);
    return fRequests;
  }

 private:
  void serve() {
    while (!fStop) {
      pollfd p{fSocket, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int client = accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      handle(client);
      close(client);
    }
  }

  void handle(int client) {
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) return;
      data.append(buffer, static_cast<size_t>(n));
    }
    StoreRequest request;
    std::istringstream lines(data.substr(0, data.find("\r\n\r\n")));
    std::string line, method, version;
    std::getline(lines, line);
    std::istringstream(line) >> method >> request.rawTarget >> version;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    size_t q = request.rawTarget.find('?');
    request.path = request.rawTarget.substr(0, q);
    if (q != std::string::npos) {
      std::istringstream items(request.rawTarget.substr(q + 1));
      std::string item;
      while (std::getline(items, item, '&')) {
        size_t eq = item.find('=');
        request.query[percentDecode(item.substr(0, eq))] =
            eq == std::string::npos ? "" : percentDecode(item.substr(eq + 1));
      }
    }
    {
      std::lock_guard lock(fMutex);
      fRequests.push_back(request);
    }
    StoreResponse response = fHandler(request);
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\nContent-Type: application/json\r\n" +
                      "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n" +
                      response.body;
    size_t sent = 0;
    while (sent < out.size()) {
      ssize_t n = send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  Handler fHandler;
  int fSocket = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::thread fThread;
  mutable std::mutex fMutex;
  std::vector<StoreRequest> fRequests;
};

// A store catalogue: which entity (device family) lists which app, with
// its genres. Answers "/lookup" with the records of the requested identifiers
// listed under one of the requested entities.
struct CatalogueApp {
  std::string bundleId;
  std::string entity;  // "software", "tavloSoftware", "dunboxSoftware", "tvSoftware"
  std::vector<std::string> genres;
};

inline StoreResponse catalogueAnswer(const std::vector<CatalogueApp>& apps, const StoreRequest& request) {
  std::vector<std::string> ids, entities;
  std::string item;
  std::istringstream idList(request.query.count("bundleId") ? request.query.at("bundleId") : "");
  while (std::getline(idList, item, ',')) ids.push_back(item);
  std::istringstream entityList(request.query.count("entity") ? request.query.at("entity") : "");
  while (std::getline(entityList, item, ',')) entities.push_back(item);
  std::string body = "{\"resultCount\": 0, \"results\": [";
  bool first = true;
  for (const auto& app : apps) {
    bool wanted = false, listed = false;
    for (const auto& id : ids) wanted |= id == app.bundleId;
    for (const auto& e : entities) listed |= e == app.entity;
    if (!wanted || !listed) continue;
    body += first ? "" : ",";
    first = false;
    body += "{\"trackName\": \"App " + app.bundleId + "\", \"bundleId\": \"" + app.bundleId + "\", \"genreIds\": [";
    for (size_t i = 0; i < app.genres.size(); ++i) body += (i ? ",\"" : "\"") + app.genres[i] + "\"";
    body += "]}";
  }
  body += "]}";
  return {200, body};
}

}  // namespace appgenred::testing
