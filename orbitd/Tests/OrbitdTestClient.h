#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "OrbitdProtocol.pb.h"
#include "platform/clock/Clock.h"
#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"

// orbitd's one client, in the test's own process: a connection to
// "com.orvane.orbitd" under the current LUMARO_ROOT that sends requests in
// the daemon's envelope and tallies what comes back. The caller's process
// must be entitled in the root's identity registry.
//
// Threads: send() and the waits from any thread; events arrive on the
// client's own serial queue, where the optional hooks run.
class OrbitdTestClient {
 public:
  struct Tally {
    std::map<int, int> responses;    // by request type
    std::map<int, int> indications;  // by indication type
    int totalResponses = 0;
    int totalIndications = 0;
    bool ended = false;  // interrupted or invalid
  };
  using ResponseHook = std::function<void(const proto::orbitd::Response&)>;
  using IndicationHook = std::function<void(const proto::orbitd::Indication&)>;

  // Connects and, with `greeting`, sends the "connection_ns" greeting. Set
  // hooks are called for every message, before the tally changes.
  explicit OrbitdTestClient(bool greeting = true, ResponseHook onResponse = {}, IndicationHook onIndication = {})
      : fQueue(platform::dispatch::Queue::serial("orbitd.test.client")),
        fOnResponse(std::move(onResponse)),
        fOnIndication(std::move(onIndication)) {
    fConnection = platform::ipc::Connection::toService("com.orvane.orbitd");
    fConnection->setTargetQueue(fQueue);
    fConnection->setEventHandler([this](const platform::ipc::Event& event) { handle(event); });
    fConnection->resume();
    if (greeting) {
      platform::ipc::Message message;
      message.set("connection_ns", platform::Value(static_cast<uint64_t>(platform::clock::continuousNs())));
      fConnection->send(std::move(message));
    }
  }
  ~OrbitdTestClient() { close(); }
  OrbitdTestClient(const OrbitdTestClient&) = delete;
  OrbitdTestClient& operator=(const OrbitdTestClient&) = delete;

  // Sends a request (serialized) or raw bytes as "orbitdRequest".
  void send(const proto::orbitd::Request& request) { sendBytes(request.SerializeAsString()); }
  void sendBytes(const std::string& bytes) {
    platform::ipc::Message message;
    message.setData("orbitdRequest", bytes);
    message.set("requestNumber", platform::Value(static_cast<uint64_t>(++fNumber)));
    message.set("timeNs", platform::Value(static_cast<uint64_t>(platform::clock::continuousNs())));
    fConnection->send(std::move(message));
  }
  // Sends a message as it stands, whatever its keys and values.
  void sendMessage(platform::ipc::Message message) { fConnection->send(std::move(message)); }
  static proto::orbitd::Request request(proto::orbitd::Request::Type type) {
    proto::orbitd::Request r;
    r.set_type(type);
    return r;
  }

  // Waits (up to `seconds`) until `done` holds for the tally.
  bool waitUntil(const std::function<bool(const Tally&)>& done, double seconds = 30) {
    std::unique_lock<std::mutex> lock(fMutex);
    return fChanged.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done(fTally); });
  }
  Tally tally() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fTally;
  }
  // Closes the connection; no event reaches the tally afterwards.
  void close() {
    if (!fConnection) return;
    fConnection->cancelAndWait();
    fConnection.reset();
  }

 private:
  void handle(const platform::ipc::Event& event) {
    if (event.isMessage()) {
      if (const platform::Bytes* data = event.message.data("orbitdResponse")) {
        proto::orbitd::Response response;
        if (!response.ParseFromArray(data->data(), static_cast<int>(data->size()))) return;
        if (fOnResponse) fOnResponse(response);
        std::lock_guard<std::mutex> lock(fMutex);
        ++fTally.responses[response.request_type()];
        ++fTally.totalResponses;
      } else if (const platform::Bytes* data = event.message.data("orbitdIndication")) {
        // One message for every indication: parsing into it again keeps the
        // allocations of its measurements and satellites.
        proto::orbitd::Indication& indication = fIndication;
        if (!indication.ParseFromArray(data->data(), static_cast<int>(data->size()))) return;
        if (fOnIndication) fOnIndication(indication);
        std::lock_guard<std::mutex> lock(fMutex);
        ++fTally.indications[indication.type()];
        ++fTally.totalIndications;
      } else {
        return;
      }
    } else if (event.isError(platform::ipc::ConnectionError::Invalid) ||
               event.isError(platform::ipc::ConnectionError::Interrupted)) {
      std::lock_guard<std::mutex> lock(fMutex);
      fTally.ended = true;
    } else {
      return;
    }
    fChanged.notify_all();
  }

  platform::dispatch::Queue fQueue;
  ResponseHook fOnResponse;
  IndicationHook fOnIndication;
  std::shared_ptr<platform::ipc::Connection> fConnection;
  uint64_t fNumber = 0;
  proto::orbitd::Indication fIndication;  // used on fQueue only
  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  Tally fTally;
};
