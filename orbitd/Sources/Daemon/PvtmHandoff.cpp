/*
 * Moves each posted epoch into a mutex-guarded pending list and queues one task, which takes it
 * out, runs the handler and puts it on the spent list that the next post() empties. The lists and
 * the handler live in a block that each task also holds.
 */
#include "orbitd/Sources/Daemon/PvtmHandoff.h"

#include <utility>

PvtmHandoff::PvtmHandoff(platform::dispatch::Queue queue, Handler handler)
    : fQueue(std::move(queue)), fShared(std::make_shared<Shared>(std::move(handler))) {}

void PvtmHandoff::post(std::unique_ptr<gnss::Fix> fix, std::unique_ptr<gnss::MeasurementReport> meas,
                       std::vector<gnss::SvInfo>&& svInfo, std::vector<gnss::ReceiverBandCorrections>&& corrections,
                       std::unique_ptr<gnss::TimeConversionInfo> timeConversion,
                       std::unique_ptr<gnss::KlobucharModelParameters> klobuchar) {
  auto epoch = std::make_unique<Epoch>();
  epoch->fix = std::move(fix);
  epoch->meas = std::move(meas);
  epoch->svInfo = std::move(svInfo);
  epoch->corrections = std::move(corrections);
  epoch->timeConversion = std::move(timeConversion);
  epoch->klobuchar = std::move(klobuchar);
  // Declared outside the locked scope so that the old epochs are destroyed after the mutex is
  // released.
  std::vector<std::unique_ptr<Epoch>> spent;
  {
    std::lock_guard lock(fShared->mutex);
    spent.swap(fShared->spent);
    // Must come before the async() below: the task takes front() without checking for an empty
    // list.
    fShared->pending.push_back(std::move(epoch));
  }
  // Tasks and pending epochs are both in posting order, so each task takes
  // its own epoch.
  fQueue.async([shared = fShared] {
    std::unique_ptr<Epoch> current;
    {
      std::lock_guard lock(shared->mutex);
      current = std::move(shared->pending.front());
      shared->pending.pop_front();
    }
    // Runs without the mutex, so a slow handler does not hold up post().
    shared->handler(*current);
    std::lock_guard lock(shared->mutex);
    shared->spent.push_back(std::move(current));
  });
  // `spent` is freed here, on the posting thread.
}

size_t PvtmHandoff::spentCount() const {
  std::lock_guard lock(fShared->mutex);
  return fShared->spent.size();
}
