#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "orbitd/Sources/HAL/Implementation/BasebandLink.h"
#include "platform/dispatch/Queue.h"

// A baseband link that calls its handlers on a thread of its own, as the
// library does. Tests script creates, write outcomes and time-sync answers,
// inject reads and status events, and drain() to wait for what they queued.
class FakeBasebandLink : public GnssHal::BasebandLink {
 public:
  enum class TimeSync { kAnswer, kFail, kHold };

  ~FakeBasebandLink() override { drain(); }

  // Decides each create; the default succeeds at once.
  std::function<bool(const Parameters&)> onCreate = [](const Parameters&) { return true; };
  bool refuseWrites = false;
  uint32_t writeStatus = 0;
  TimeSync timeSync = TimeSync::kAnswer;
  TimeSyncMeasurement measurement;

  void initParameters(Parameters& parameters) override {
    parameters = Parameters{};
    parameters.options = 0x10;  // a library default that must survive
  }

  bool create(Transport& transport, const Parameters& parameters) override {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      creates.push_back(parameters);
      fParameters = parameters;
    }
    if (!onCreate(parameters)) return false;
    transport.handle = 7;
    transport.write = [this](const uint8_t* data, uint32_t length, uint32_t*, uint32_t mode, uint32_t timeoutMs,
                             void*) {
      std::lock_guard<std::mutex> lock(fMutex);
      writes.emplace_back(data, data + length);
      writeModes.push_back({mode, timeoutMs});
      if (refuseWrites) return false;
      fThread.async([handler = fParameters.writeCompletion, status = writeStatus, length] { handler(status, length); });
      return true;
    };
    return true;
  }

  void requestTimeSync(Transport&, uint32_t first, uint32_t second, TimeSyncCompletion completion) override {
    std::lock_guard<std::mutex> lock(fMutex);
    timeSyncArguments = {first, second};
    switch (timeSync) {
      case TimeSync::kAnswer:
        fThread.async([completion, m = measurement] { completion(0, &m); });
        break;
      case TimeSync::kFail:
        fThread.async([completion] { completion(0xe00002eb, nullptr); });
        break;
      case TimeSync::kHold:
        held = std::move(completion);
        break;
    }
  }

  bool free(Transport& transport) override {
    drain();
    ++frees;
    transport.write = nullptr;
    return true;
  }

  // Delivers a received buffer (malloc'ed, as the library's) on the link's thread.
  void deliverRead(uint32_t status, const std::vector<uint8_t>& bytes) {
    fThread.async([handler = parameters().readCompletion, status, bytes] {
      auto* buffer = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
      if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
      handler(status, buffer, static_cast<uint32_t>(bytes.size()));
    });
  }
  void fireStatus(uint32_t status) {
    const Parameters p = parameters();
    fThread.async([p, status] {
      p.statusHandler(p.statusContext, status, reinterpret_cast<const void*>(0x10), nullptr);
    });
  }
  // Answers a held time-sync request now, on the link's thread.
  void releaseHeld() {
    TimeSyncCompletion completion;
    {
      std::lock_guard<std::mutex> lock(fMutex);
      completion = std::move(held);
    }
    fThread.async([completion, m = measurement] {
      if (completion) completion(0, &m);
    });
  }
  void drain() { fThread.sync([] {}); }

  Parameters parameters() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fParameters;
  }

  std::vector<Parameters> creates;
  std::vector<std::vector<uint8_t>> writes;
  std::vector<std::pair<uint32_t, uint32_t>> writeModes;
  std::pair<uint32_t, uint32_t> timeSyncArguments;
  TimeSyncCompletion held;
  int frees = 0;

 private:
  std::mutex fMutex;
  Parameters fParameters;
  platform::dispatch::Queue fThread = platform::dispatch::Queue::serial("fake-baseband");
};
