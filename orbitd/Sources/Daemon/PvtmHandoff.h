#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "orbitd/Sources/Daemon/GnssMeasurementData.h"
#include "orbitd/Sources/HAL/GnssFix.h"
#include "platform/dispatch/Queue.h"

// Carries the engine's PVTM epochs from the engine's thread to the device
// queue, one task per epoch and in order.
//
// The engine allocates every epoch (fix, measurements, satellites) on its
// own thread. Freed on the device queue, each epoch's blocks (one or more
// per satellite) go back to the engine thread's allocator arena while that
// thread allocates the next epoch from it, and at high rates both threads
// spend much of their time waiting for each other there. So an epoch the
// handler is done with stays here and is freed on the engine's thread, at
// its next post().
//
// Threads: post() from any thread (the engine's); the handler runs on the
// queue.
class PvtmHandoff {
 public:
  struct Epoch {
    std::unique_ptr<gnss::Fix> fix;
    std::unique_ptr<gnss::MeasurementReport> meas;
    std::vector<gnss::SvInfo> svInfo;
    std::vector<gnss::ReceiverBandCorrections> corrections;
    std::unique_ptr<gnss::TimeConversionInfo> timeConversion;
    std::unique_ptr<gnss::KlobucharModelParameters> klobuchar;
    // What the handler moves the measurements into; freed with the rest.
    gnss::MeasurementData data;
  };
  using Handler = std::function<void(Epoch&)>;

  PvtmHandoff(platform::dispatch::Queue queue, Handler handler);
  PvtmHandoff(const PvtmHandoff&) = delete;
  PvtmHandoff& operator=(const PvtmHandoff&) = delete;

  // Queues the epoch for the handler and frees the epochs handled since
  // the last call.
  void post(std::unique_ptr<gnss::Fix> fix, std::unique_ptr<gnss::MeasurementReport> meas,
            std::vector<gnss::SvInfo>&& svInfo, std::vector<gnss::ReceiverBandCorrections>&& corrections,
            std::unique_ptr<gnss::TimeConversionInfo> timeConversion,
            std::unique_ptr<gnss::KlobucharModelParameters> klobuchar);

  // Epochs handled and not yet freed (tests).
  size_t spentCount() const;

 private:
  // Shared with the queued tasks, which may outlive this object.
  struct Shared {
    explicit Shared(Handler h) : handler(std::move(h)) {}
    const Handler handler;
    mutable std::mutex mutex;
    std::deque<std::unique_ptr<Epoch>> pending;  // posted, in order
    std::vector<std::unique_ptr<Epoch>> spent;   // handled, to free
  };

  const platform::dispatch::Queue fQueue;
  const std::shared_ptr<Shared> fShared;
};
