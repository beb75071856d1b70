/*
 * Carries the receiver's bytes over the baseband PCIe link. An open fills in the link's parameters
 * and registers static handlers, which later run on the link's threads and reach the rest of the
 * process through the read and exit callbacks in ProcessCallbacks. Received buffers go straight to
 * the read callback, so the polling and reading calls of Comm only return fixed answers. Writes
 * return once they are queued, and a write that fails afterwards takes the same exit path as a
 * status event. The time-mark strobe turns the link's asynchronous time-sync measurement into a
 * blocking call through a shared hand-over object.
 */
#include "orbitd/Sources/HAL/Implementation/GnssHalCommPcie.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"

namespace GnssHal {
namespace {

// Longest open timeout given to the link in one attempt: open() uses it whole, openWithRetries()
// caps the time left with it.
constexpr int kMaxAttemptSeconds = 30;
// Has two uses in openWithRetries(): the pause after an attempt that failed sooner than this, and
// the least time left that still justifies another attempt.
constexpr double kMinSecondsBetweenAttempts = 5.0;
constexpr auto kTimeSyncWait = std::chrono::milliseconds(500);

// The process-wide callbacks (the link's completions have no context).
struct ProcessCallbacks {
  // Guards both callbacks. Hold it only to copy, move or swap them: a callback run under it would
  // deadlock as soon as it called setReadCallback() or close().
  std::mutex mutex;
  Comm::ReadCallback read;
  CommPcie::ExitCallback exit;
};

ProcessCallbacks& callbacks() {
  // Leaked on purpose, so that a link thread can still lock the mutex while the process runs its
  // static destructors.
  static ProcessCallbacks* const instance = new ProcessCallbacks;  // never destroyed
  return *instance;
}

// Takes the exit callback, so it runs at most once; empty when it has run or
// was never given.
CommPcie::ExitCallback takeExitCallback() {
  std::lock_guard<std::mutex> lock(callbacks().mutex);
  CommPcie::ExitCallback exit = std::move(callbacks().exit);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly; the next
  // taker must see it as empty.
  callbacks().exit = nullptr;
  return exit;
}

double continuousSeconds() { return static_cast<double>(orbitd::util::getContinuousTimeNs()) * 1e-9; }

// The hand-over of one time-sync measurement from the link's thread to the
// waiting caller. Shared by both, so a completion that comes after the
// caller gave up touches only this.
struct TimeSyncHandover {
  std::mutex mutex;
  std::condition_variable arrived;
  // Set by whichever comes first, the completion or the caller's timeout; the later one then
  // leaves the hand-over alone.
  bool done = false;
  // Stays empty when the completion reported a failure, which is how the waiter tells a failure
  // from a result.
  std::optional<BasebandLink::TimeSyncMeasurement> measurement;
};

}  // namespace

CommPcie::CommPcie(ExitCallback exitCallback, TimeMarkCallback timeMarkCallback, std::shared_ptr<BasebandLink> link,
                   const OrbitdPlatformInfo* platform)
    : fLink(link ? std::move(link) : BasebandLink::system()),
      fPlatform(platform),
      fTimeMarkCallback(std::move(timeMarkCallback)),
      fSleeper([](uint64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }) {
  std::lock_guard<std::mutex> lock(callbacks().mutex);
  // A read callback still registered here means another transport is in use or was not closed.
  // This is only logged; the exit callback is replaced all the same.
  if (callbacks().read) orbitd::log::general().error("#pcie,sReadCallbackFunction collision");
  callbacks().exit = std::move(exitCallback);
}

CommPcie::~CommPcie() {
  // Drops the read callback only; the link itself is freed further down.
  close();
  {
    std::lock_guard<std::mutex> lock(callbacks().mutex);
    callbacks().exit = nullptr;
  }
  if (fOpen) {
    const auto& log = orbitd::log::general();
    log.info("#pcie,freeInternal");
    // The link was given `this` as its status context, so it has to be freed before the members go
    // away. Once free() has returned, no handler runs any more.
    if (fLink->free(fTransport)) {
      log.notice("#pcie,freeInternal,success");
    } else {
      log.error("#pcie,freeInternal,failure");
    }
    fOpen = false;
  }
}

bool CommPcie::openAttempt(int timeoutSeconds) {
  const auto& log = orbitd::log::general();
  if (fOpen) {
    log.notice("#pcie,open,already open");
    return true;
  }
  log.info("#pcie,open,creating,timeout,%{public}d", timeoutSeconds);
  BasebandLink::Parameters parameters;
  // Must come before the assignments below, because it overwrites the whole record with the
  // library's defaults.
  fLink->initParameters(parameters);
  parameters.kind = 14;
  parameters.statusHandler = &CommPcie::statusHandler;
  parameters.statusContext = this;
  parameters.openTimeoutMs = static_cast<uint32_t>(timeoutSeconds) * 1000u;
  // Adds bits to the default options instead of replacing them.
  parameters.options |= 5u;
  parameters.readQueueDepth = 4;
  parameters.readBufferSize = 4096;
  parameters.readCompletion = &CommPcie::readCompletion;
  parameters.writeCompletion = &CommPcie::writeCompletion;
  parameters.writeQueueDepth = 25;
  if (fLink->create(fTransport, parameters)) {
    log.notice("#pcie,open,success");
    fOpen = true;
    return true;
  }
  log.error("#pcie,open,failure");
  fOpen = false;
  return false;
}

bool CommPcie::open() { return openAttempt(kMaxAttemptSeconds); }

bool CommPcie::openWithRetries(int totalSeconds) {
  const auto& log = orbitd::log::general();
  const double start = continuousSeconds();
  // The deadline is fixed once, so time spent in attempts and in pauses both count against
  // totalSeconds.
  const double end = start + totalSeconds;
  for (;;) {
    const double left = end - continuousSeconds();
    const long rounded = std::lround(left);
    // Rounds the time left to whole seconds and caps it. With 40 s in total, a first attempt that
    // uses its full 30 s leaves 10 s for the second. Less than half a second rounds to 0 and ends
    // the loop, so a total of 0 makes no attempt.
    const int timeout = static_cast<int>(std::min<long>(rounded, kMaxAttemptSeconds));
    if (timeout < 1) break;
    log.info("#pcie,thisOpen,start,thisTimeoutSec,%{public}d,timeLeftSec,%{public}.3f", timeout, left);
    const double attemptStart = continuousSeconds();
    const bool success = openAttempt(timeout);
    const double attemptEnd = continuousSeconds();
    const double leftAfter = end - attemptEnd;
    log.notice("#pcie,thisOpen,success,%{public}d,durationSec,%{public}.3f,timeLeftSec,%{public}.3f", success ? 1 : 0,
               attemptEnd - attemptStart, leftAfter);
    if (success || leftAfter < kMinSecondsBetweenAttempts) break;
    // Only a quick failure is followed by a pause; an attempt that took 5 s or more is repeated at
    // once. With 12 s in total and attempts that fail immediately, the timeouts are 12, 7 and 2 s,
    // and then too little time is left.
    if (attemptEnd - attemptStart < kMinSecondsBetweenAttempts) {
      fSleeper(static_cast<uint64_t>(kMinSecondsBetweenAttempts * 1e9));
    }
  }
  log.notice("#pcie,overallOpen,success,%{public}d,durationSeconds,%{public}.3f", fOpen ? 1 : 0,
             continuousSeconds() - start);
  return fOpen;
}

void CommPcie::close() {
  // The link stays open and isOpen() keeps its value; closing only stops the delivery of reads.
  // The destructor is what frees the link.
  orbitd::log::general().error("#pcie,ignoring close");
  ReadCallback dropped;
  {
    std::lock_guard<std::mutex> lock(callbacks().mutex);
    dropped = std::move(callbacks().read);
    callbacks().read = nullptr;
  }
  // `dropped` is destroyed here, outside the lock.
}

bool CommPcie::isOpen() const { return fOpen; }

// There is no descriptor to poll or read. This and the four answers below send callers to
// setReadCallback() instead.
int CommPcie::fd() const { return -1; }

bool CommPcie::waitForDataAvailable() { return false; }

ssize_t CommPcie::readTimeout(uint8_t*, size_t) { return -1; }

bool CommPcie::readComplete(uint8_t*, size_t) { return false; }

bool CommPcie::deliversReadsByCallback() const { return true; }

bool CommPcie::setReadCallback(ReadCallback callback) {
  const bool set = static_cast<bool>(callback);
  ReadCallback old;
  {
    std::lock_guard<std::mutex> lock(callbacks().mutex);
    // The previous callback is moved out and destroyed on return, after the lock is released, so
    // destructors of its captured objects may call back into this class.
    old = std::exchange(callbacks().read, std::move(callback));
  }
  orbitd::log::general().notice("#pcie,setReadCallback,%{public}d", set ? 1 : 0);
  return true;
}

ssize_t CommPcie::write(const uint8_t* data, size_t size) {
  uint32_t out = 0;
  // The write operation is empty until create() has filled the transport record, so a write before
  // a successful open ends here with -1. The size check protects the narrowing to the link's
  // 32-bit length.
  if (!fTransport.write || size > UINT32_MAX ||
      !fTransport.write(data, static_cast<uint32_t>(size), &out, 1, 1000, nullptr)) {
    orbitd::log::general().error("#pcie, BrannicTransportWrite failure");
    return -1;
  }
  // Means queued, not sent. The real outcome arrives in writeCompletion(), where a failure is
  // fatal.
  return static_cast<ssize_t>(size);
}

bool CommPcie::writeComplete(const uint8_t* data, size_t size) {
  // A queued write covers the whole buffer, so there are no partial writes to continue.
  return write(data, size) == static_cast<ssize_t>(size);
}

bool CommPcie::readFlush() {
  orbitd::log::general().info("#pcie,readFlush not available on PCIe");
  return true;
}

bool CommPcie::readWriteFlush() {
  orbitd::log::general().info("#pcie,readWriteFlush not available on PCIe");
  return true;
}

bool CommPcie::enterLowPowerMode() {
  orbitd::log::general().error("#pcie, %s, interface not available on PCIe platform", "enterLowPowerMode");
  return false;
}

bool CommPcie::exitLowPowerMode() {
  orbitd::log::general().error("#pcie, %s, interface not available on PCIe platform", "exitLowPowerMode");
  // Succeeds, unlike enterLowPowerMode(): the mode cannot be entered on this link, so it is
  // already out of it.
  return true;
}

double CommPcie::readTimeoutValue() const { return 0.0; }

TimeMarkStrobeResult CommPcie::emptyValue() { return {}; }

TimeMarkStrobeResult CommPcie::pulseTimeMarkStrobe() {
  const auto& log = orbitd::log::general();
  const OrbitdPlatformInfo& platform = fPlatform ? *fPlatform : *OrbitdPlatformInfo::instance();
  if (!platform.isQuilloPcieGroup()) {
    log.error("#pcie,#tt,pulseTimemarkStrobe not supported");
    return {};
  }
  if (!fOpen) return {};

  // Shared ownership, because the completion may run after this call has timed out and returned;
  // it must not refer to this stack frame.
  auto handover = std::make_shared<TimeSyncHandover>();
  const auto waitStart = std::chrono::steady_clock::now();
  fLink->requestTimeSync(fTransport, 2, 1,
                         [handover](uint32_t status, const BasebandLink::TimeSyncMeasurement* measurement) {
                           std::lock_guard<std::mutex> lock(handover->mutex);
                           if (handover->done) return;  // a second or late completion
                           if (status == 0 && measurement) {
                             handover->measurement = *measurement;
                           } else {
                             orbitd::log::general().error("#pcie,#tt,completion failure,0x%{public}08x", status);
                           }
                           handover->done = true;
                           handover->arrived.notify_one();
                         });
  std::optional<BasebandLink::TimeSyncMeasurement> measurement;
  {
    std::unique_lock<std::mutex> lock(handover->mutex);
    // The predicate also covers a completion that ran before the wait began, for instance inside
    // requestTimeSync() itself.
    const bool arrived = handover->arrived.wait_for(lock, kTimeSyncWait, [&] { return handover->done; });
    const double waitMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - waitStart).count();
    if (!arrived) {
      handover->done = true;  // a late completion is discarded
      lock.unlock();
      log.error("#pcie,#tt,timeout,%{public}f", waitMs);
      return {};
    }
    measurement = handover->measurement;
    lock.unlock();
    if (!measurement) {
      log.error("#pcie,#tt,null meas");
      return {};
    }
    // The result is on the continuous clock, and its end is the start plus the converted width: a
    // start of 1000000 ns and a width of 2000 ns give 1002000 ns.
    const uint64_t beforeContNs = orbitd::util::convertAbsTimeInTicksToNs(measurement->startContTicks);
    const uint64_t widthNs = orbitd::util::convertAbsTimeInTicksToNs(measurement->widthAbsTicks);
    const uint64_t endAbsTicks = measurement->startAbsTicks + measurement->widthAbsTicks;
    TimeMarkStrobeResult result;
    result.beforeContNs = beforeContNs;
    result.afterContNs = beforeContNs + widthNs;
    result.valid = true;
    log.info(
        "#pcie,#tt,toggled,waitMs,%{public}f,beforeContNs,%{public}llu,afterContNs,%{public}llu,widthNs,%{public}llu,"
        "nowContNs,%{public}llu,beforeAbsNs,%{public}llu,afterAbsNs,%{public}llu",
        waitMs, static_cast<unsigned long long>(result.beforeContNs),
        static_cast<unsigned long long>(result.afterContNs), static_cast<unsigned long long>(widthNs),
        static_cast<unsigned long long>(orbitd::util::getContinuousTimeNs()),
        static_cast<unsigned long long>(orbitd::util::convertAbsTimeInTicksToNs(measurement->startAbsTicks)),
        static_cast<unsigned long long>(orbitd::util::convertAbsTimeInTicksToNs(endAbsTicks)));
    // The mark carries raw absolute ticks, not nanoseconds: start 5000 and width 240 give 5000 and
    // 5240. It runs on the caller's thread before the result is returned, with no lock held.
    if (fTimeMarkCallback) fTimeMarkCallback(TimeTransferPulseMark{measurement->startAbsTicks, endAbsTicks});
    return result;
  }
}

void CommPcie::statusHandler(void* context, uint32_t status, const void* first, const void* second) {
  const auto& log = orbitd::log::general();
  const char* reason;
  if (status == 0) {
    log.error("#pcie,statusBlock,GorvelStatusNotReady,%{private}p,%{private}p", first, second);
    reason = "#pcie_TransportStatusNotReady";
  } else if (status == 1) {
    log.error("#pcie,statusBlock,GorvelStatusError,%{private}p,%{private}p", first, second);
    reason = "#pcie_TransportStatusError";
  } else {
    log.error("#pcie,statusBlock,Unrecognized status 0x%{public}08x,%{private}p,%{private}p", status, first, second);
    reason = "#pcie_UnknownStatus";
  }
  // Stops read delivery before the exit callback runs.
  if (context) static_cast<Comm*>(context)->close();
  ExitCallback exit = takeExitCallback();
  // No callback is left when an earlier fatal event took it or the transport is being destroyed.
  // _exit() ends the process at once, without atexit handlers or static destructors.
  if (!exit) ::_exit(-1);
  log.notice("#pcie,invoking exit callback,%{public}s", reason);
  exit(reason);
}

void CommPcie::readCompletion(uint32_t status, uint8_t* buffer, uint32_t size) {
  ReadCallback read;
  {
    std::lock_guard<std::mutex> lock(callbacks().mutex);
    // Working on a copy keeps the callable alive while it runs, even if it is replaced or dropped
    // meanwhile.
    read = callbacks().read;
  }
  if (status == 0 && size != 0 && read) {
    read(buffer, size);  // the buffer now belongs to the callback
    return;
  }
  orbitd::log::general().notice(
      "#pcie,async read failure,0x%{public}08x,is_aborted,%{public}d,is_overrun,%{public}d,sz,%{public}u,"
      "callback,%{public}d",
      status, status == kIoAborted ? 1 : 0, status == kIoOverrun ? 1 : 0, size, read ? 1 : 0);
  // The buffer was not handed over, so it is released here. This also covers a successful read of
  // 0 bytes and one that arrives with no callback set; free() accepts null.
  std::free(buffer);
}

void CommPcie::writeCompletion(uint32_t status, uint32_t size) {
  // Success needs no action, since write() has already reported the size to its caller.
  if (status == 0) return;
  const auto& log = orbitd::log::general();
  log.error("#pcie,write error,0x%{public}08x,sz,%{public}u", status, size);
  ExitCallback exit = takeExitCallback();
  if (!exit) ::_exit(-2);
  log.notice("#pcie,invoking exit callback,#pcie_writeError");
  exit("#pcie_writeError");
}

}  // namespace GnssHal
