#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "orbitd/Sources/HAL/GnssHalComm.h"
#include "orbitd/Sources/HAL/GnssHalTimeTransferPulseMark.h"
#include "orbitd/Sources/HAL/Implementation/BasebandLink.h"

class OrbitdPlatformInfo;

namespace GnssHal {

// The byte transport over the cellular baseband's PCIe link (hardware 30-35
// and 38): reads arrive by callback, writes are asynchronous, there are no
// flushes and no low-power line, and the time-mark strobe is the link's
// time-sync measurement. A fatal link event (any status event, a failed
// write) goes to the exit callback, at most once per process; a later one
// ends the process directly.
//
// The read and exit callbacks are process-wide (the link's completions
// carry no context), so there is at most one PCIe transport per process.
// They are guarded by one lock, copied under it and called outside it.
//
// Threads: the engine calls the operations from its own threads; the link
// calls the completions and the status handler on its threads.
// pulseTimeMarkStrobe() blocks its caller for at most 500 ms.
class CommPcie : public Comm {
 public:
  using ExitCallback = std::function<void(std::string reason)>;
  using TimeMarkCallback = std::function<void(TimeTransferPulseMark)>;
  // Waits the given number of nanoseconds between open attempts.
  using Sleeper = std::function<void(uint64_t ns)>;

  // Opens nothing. Takes over the process-wide exit callback. `platform`
  // null means the process's platform identity; it must outlive the
  // transport.
  CommPcie(ExitCallback exitCallback, TimeMarkCallback timeMarkCallback,
           std::shared_ptr<BasebandLink> link = BasebandLink::system(),
           const OrbitdPlatformInfo* platform = nullptr);
  ~CommPcie() override;
  CommPcie(const CommPcie&) = delete;
  CommPcie& operator=(const CommPcie&) = delete;

  // Opens within `totalSeconds` on the continuous clock: attempts of at
  // most 30 s each, at least 5 s apart, until one succeeds or less than 5 s
  // are left. Returns whether the transport is open.
  bool openWithRetries(int totalSeconds);

  bool open() override;
  void close() override;
  bool isOpen() const override;
  int fd() const override;
  bool waitForDataAvailable() override;
  ssize_t readTimeout(uint8_t* buffer, size_t size) override;
  bool readComplete(uint8_t* buffer, size_t size) override;
  bool deliversReadsByCallback() const override;
  bool setReadCallback(ReadCallback callback) override;
  ssize_t write(const uint8_t* data, size_t size) override;
  bool writeComplete(const uint8_t* data, size_t size) override;
  bool readFlush() override;
  bool readWriteFlush() override;
  bool enterLowPowerMode() override;
  bool exitLowPowerMode() override;
  double readTimeoutValue() const override;
  TimeMarkStrobeResult pulseTimeMarkStrobe() override;
  // Declared after every operation of Comm: an all-zero strobe result.
  virtual TimeMarkStrobeResult emptyValue();

  // Replaces the wait between open attempts (tests move a manual clock).
  void setSleeperForTesting(Sleeper sleeper) { fSleeper = std::move(sleeper); }

  // The link library's completion status codes the read handler names.
  static constexpr uint32_t kIoAborted = 0xe00002eb;
  static constexpr uint32_t kIoOverrun = 0xe00002e8;

 private:
  bool openAttempt(int timeoutSeconds);
  static void statusHandler(void* context, uint32_t status, const void* first, const void* second);
  static void readCompletion(uint32_t status, uint8_t* buffer, uint32_t size);
  static void writeCompletion(uint32_t status, uint32_t size);

  const std::shared_ptr<BasebandLink> fLink;
  const OrbitdPlatformInfo* const fPlatform;
  BasebandLink::Transport fTransport;
  std::atomic<bool> fOpen{false};
  const TimeMarkCallback fTimeMarkCallback;
  Sleeper fSleeper;
};

}  // namespace GnssHal
