/*
 * Runs the receiver's byte transport over a serial device. open() flushes the port and configures
 * it for raw bytes, a read timer and a line speed that comes from the configuration or the
 * hardware number. Reads and writes then work on the descriptor in fFd, where -1 means closed, and
 * a hard error clears fGood, after which they fail without touching the port. close() may come
 * from another thread: it writes to an eventfd that waitForDataAvailable() polls next to the port.
 * Low-power mode is signalled through the RTS line.
 */
#include "orbitd/Sources/HAL/Implementation/GnssHalCommUart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "orbitd/Sources/Daemon/OrbitdHex.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPlatformInfo.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/HAL/Implementation/SerialLineSpeed.h"
#include "platform/root/Root.h"

namespace GnssHal {
namespace {

// The hex dumps of reads and writes show at most this many bytes.
constexpr size_t kMaxLoggedBytes = 48;

std::string hexDump(const uint8_t* data, size_t size) {
  return orbitd::util::charToHex(data, std::min(size, kMaxLoggedBytes), ',');
}

// These errors leave the port usable. Reads and writes report them as 0 bytes, so the caller can
// try again, and keep fGood set.
bool isWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Knows two codes only. configure() passes 115200 for each custom speed, so the fallback is also
// the placeholder for those.
speed_t standardSpeedCode(unsigned long bitsPerSecond) {
  return bitsPerSecond == 9600 ? B9600 : B115200;
}

}  // namespace

// Null arguments select defaults: a null `rts` is replaced here, while a null platform or
// preferences is looked up in configure(). If eventfd() fails, fWakeFd is negative; the port still
// works, but close() cannot wake a waiter.
CommUart::CommUart(Config config, std::shared_ptr<SerialRtsControl> rts, const OrbitdPlatformInfo* platform,
                   const OrbitdPreferences* preferences)
    : fConfig(std::move(config)),
      fRts(rts ? std::move(rts) : SerialRtsControl::system()),
      fPlatform(platform),
      fPreferences(preferences),
      fWakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CommUart::~CommUart() {
  // Must come first, because close() still writes to fWakeFd.
  close();
  if (fWakeFd >= 0) ::close(fWakeFd);
}

CommUart::Speed CommUart::speedFor(const std::optional<BaudRate>& baudRate, int32_t hardware, bool baudRate4M8) {
  // A configured rate wins over the hardware number. The flag in the result tells configure() to
  // set the speed through setCustomLineSpeed() instead of a termios code.
  if (baudRate) {
    switch (*baudRate) {
      case kBaud9600: return {9600, false};
      case kBaud921600: return {921600, true};
      case kBaud115200: return {115200, false};
      case kBaud1000000: return {1000000, true};
      case kBaud2400000: return {2400000, true};
      case kBaud3000000: return {3000000, true};
      case kBaud3200000: return {3200000, true};
      case kBaud4800000: return {4800000, true};
    }
    // Reached only by a value outside the enumerators above.
    return {115200, false};
  }
  // The only hardware for which the preference counts: number 25 gets 4800000 with it and 2400000
  // without. configure() repeats this condition to decide whether to read the preference, so
  // change both together.
  if ((hardware >= 20 && hardware <= 28) || hardware == 39) return {baudRate4M8 ? 4800000ul : 2400000ul, true};
  // Tested before the ranges below, so a number that is in both gets 921600.
  if (OrbitdPlatformInfo::isTarnik2Group(hardware)) return {921600, true};
  if ((hardware >= 5 && hardware <= 14) || hardware == 36 || hardware == 37 || hardware == 40) return {3200000, true};
  orbitd::log::general().fault("UnsupportedHardware,defaultRate,%d,used", 1);
  return {921600, true};
}

bool CommUart::open() {
  const auto& log = orbitd::log::general();
  if (isOpen()) {
    log.debug("#comm,already open");
    // A port that is open but has had a hard error reports failure here; it is not reopened.
    return fGood;
  }
  const std::string path =
      fConfig.devicePath.empty() ? platform::rootPath(kDefaultDevicePath).string() : fConfig.devicePath;
  // A wake-up left by an earlier close() must not end the next wait.
  uint64_t pending = 0;
  // One read resets the eventfd's counter to 0, and the next fails at once because the descriptor
  // is non-blocking, which ends the loop.
  while (fWakeFd >= 0 && ::read(fWakeFd, &pending, sizeof pending) > 0) {
  }
  // O_NOCTTY keeps the device from becoming the controlling terminal of the process.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  fFd = fd;
  log.debug("#comm,open,%s", path.c_str());
  if (fd < 0) {
    log.error("#comm,open,errno,%{public}d", errno);
    return false;
  }
  // Flushing first discards bytes that were queued before the port had its settings.
  if (!readWriteFlush() || !configure()) {
    // An unconfigured port must not read as open to a later open().
    close();
    return false;
  }
  return true;
}

bool CommUart::configure() {
  const auto& log = orbitd::log::general();
  const int fd = fFd;
  struct termios attributes {};
  if (::tcgetattr(fd, &attributes) != 0) {
    log.error("#comm,configure,tcgetattr failed,%{public}d", errno);
    fGood = false;
    return false;
  }
  ::cfmakeraw(&attributes);
  // With VMIN 0 and VTIME n, read() returns as soon as bytes are there, or with 0 after n tenths
  // of a second: 5 means 500 ms.
  attributes.c_cc[VMIN] = 0;
  attributes.c_cc[VTIME] = fConfig.timeoutTenthsOfSeconds;
  // With both values 0, read() would return immediately, and loops such as readComplete() would
  // spin instead of waiting.
  if (fConfig.timeoutTenthsOfSeconds == 0) {
    log.error("#comm,configure,timeoutTenthsOfSeconds is 0");
    return false;
  }

  const OrbitdPlatformInfo& platform = fPlatform ? *fPlatform : *OrbitdPlatformInfo::instance();
  bool fast = false;
  if (!fConfig.baudRate && ((platform.hardware() >= 20 && platform.hardware() <= 28) || platform.hardware() == 39)) {
    fast = (fPreferences ? *fPreferences : *OrbitdPreferences::instance()).baudRate4M8();
  }
  const Speed speed = speedFor(fConfig.baudRate, platform.hardware(), fast);
  // A custom speed first gets 115200 as a valid standard setting; the real one follows after
  // tcsetattr().
  const unsigned long standardSpeed = speed.custom ? 115200ul : speed.bitsPerSecond;

  if (::cfsetispeed(&attributes, standardSpeedCode(standardSpeed)) != 0 ||
      ::cfsetospeed(&attributes, standardSpeedCode(standardSpeed)) != 0) {
    log.error("#comm,configure,cfsetspeed failed,%{public}lu,%{public}d", standardSpeed, errno);
    fGood = false;
    return false;
  }
  // An input speed left by an earlier custom speed would override the one
  // set here: let the input speed follow the output speed.
  attributes.c_cflag &= ~static_cast<tcflag_t>(CIBAUD);
  attributes.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
  // CREAD enables the receiver, and CLOCAL ignores the modem control lines, so a missing carrier
  // does not block or hang up the port.
  attributes.c_cflag |= CS8 | CREAD | CLOCAL;
  if (fConfig.flowControl) {
    attributes.c_cflag |= CRTSCTS;
  } else {
    // Cleared explicitly, because the attributes were read from the device and may carry flow
    // control from an earlier user.
    attributes.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  }
  if (::tcsetattr(fd, TCSANOW, &attributes) != 0) {
    log.error("#comm,configure,tcsetattr failed,%{public}d", errno);
    fGood = false;
    return false;
  }
  if (speed.custom) {
    // Has to follow tcsetattr(), which would otherwise put the line back to the standard speed.
    if (const int error = serial::setCustomLineSpeed(fd, speed.bitsPerSecond); error != 0) {
      log.error("#comm,configure,CUSTOMSPEED failed,%{public}lu,%{public}d", speed.bitsPerSecond, error);
      fGood = false;
      return false;
    }
    log.debug("#comm,configure,CUSTOMSPEED,%lu,standardSpeed,%lu", speed.bitsPerSecond, standardSpeed);
  }
  log.info("#comm,configured,flowCtrl,%{public}d,timeoutTenths,%{public}d,baud,%{public}lu",
           fConfig.flowControl ? 1 : 0, static_cast<int>(fConfig.timeoutTenthsOfSeconds), speed.bitsPerSecond);
  return true;
}

void CommUart::close() {
  const auto& log = orbitd::log::general();
  // The exchange lets exactly one caller close the descriptor; a concurrent or repeated close()
  // sees -1 and returns. It also marks the port closed before the waiter wakes, so a new wait ends
  // at once.
  const int fd = fFd.exchange(-1);
  if (fd < 0) {
    log.info("#comm,close,not open");
    return;
  }
  // Closing a descriptor does not end a poll() on it: wake the waiter first.
  if (fWakeFd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fWakeFd, &one, sizeof one);
  }
  // Not retried on an error: Linux releases the descriptor even then, and the number may already
  // belong to another file.
  if (::close(fd) != 0) {
    orbitd::log::warning().notice("#comm,close,errno,%{public}d", errno);
    return;
  }
  log.info("#comm,close,completed");
}

bool CommUart::isOpen() const { return fFd != -1; }

int CommUart::fd() const { return fFd; }

bool CommUart::waitForDataAvailable() {
  const auto& log = orbitd::log::general();
  const int fd = fFd;
  if (fd < 0) return false;
  struct pollfd fds[2] = {{fd, POLLIN, 0}, {fWakeFd, POLLIN, 0}};
  int result;
  do {
    // Waits without a time limit; only data, a port event, close() or an error ends it. Without an
    // eventfd, just the port is polled.
    result = ::poll(fds, fWakeFd >= 0 ? 2 : 1, -1);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    if (errno == EBADF) {
      log.info("#comm,select,interrupted");
    } else {
      log.error("#comm,select,%{public}d", errno);
    }
    return false;
  }
  // A wake-up wins over data that is waiting, so closing is not delayed by a busy line. POLLNVAL
  // means the descriptor was closed before poll() looked at it.
  if ((fds[1].revents & POLLIN) || (fds[0].revents & POLLNVAL)) {
    log.info("#comm,select,interrupted");
    return false;
  }
  if (fInLowPowerMode) log.error("#comm,rx data while in sleep");
  // Also reached on a hang-up or line error without data; the following readTimeout() reports
  // that.
  return true;
}

ssize_t CommUart::readTimeout(uint8_t* buffer, size_t size) {
  const auto& log = orbitd::log::general();
  const int fd = fFd;
  if (!fGood || fd < 0) {
    orbitd::log::warning().notice("#comm,read,unavailable,good,%{public}d,open,%{public}d", fGood ? 1 : 0,
                                  fd >= 0 ? 1 : 0);
    return -1;
  }
  ssize_t result = ::read(fd, buffer, size);
  // Saved at once, because the poll and the logging below may change errno.
  int error = errno;
  if (result == 0) {
    // With a read timer, 0 means the timer ran out, unless the line hung up
    // (the peer went away): then every later read would return 0 at once.
    struct pollfd check = {fd, POLLIN, 0};
    if (::poll(&check, 1, 0) > 0 && (check.revents & (POLLHUP | POLLERR))) {
      result = -1;
      // EIO does not count as a temporary error, so the code below clears fGood and returns -1.
      error = EIO;
    }
  }
  if (fConfig.logData) {
    log.debug("#comm,reado,len,%{public}d,buff,%{public}s", static_cast<int>(result),
              hexDump(buffer, result > 0 ? static_cast<size_t>(result) : 0).c_str());
  }
  if (result < 0) {
    log.debug("#comm,read,errno,%{public}d", error);
    // To the caller, 0 means "nothing yet", whether the timer ran out or the call was interrupted.
    if (isWouldBlock(error)) return 0;
    fGood = false;
    return -1;
  }
  return result;
}

bool CommUart::readComplete(uint8_t* buffer, size_t size) {
  size_t done = 0;
  // A timeout adds 0 and the loop goes on: for 10 bytes, reads of 4, 0 and 6 finish it. On a
  // silent line it lasts until a hard error or a close() from another thread.
  while (done < size) {
    const ssize_t result = readTimeout(buffer + done, size - done);
    if (result < 0) break;
    done += static_cast<size_t>(result);
  }
  return done == size;
}

bool CommUart::deliversReadsByCallback() const { return false; }

bool CommUart::setReadCallback(ReadCallback) { return false; }

ssize_t CommUart::write(const uint8_t* data, size_t size) {
  const auto& log = orbitd::log::general();
  if (fConfig.logData) {
    log.debug("#comm,write,len,%{public}d,buff,%{public}s", static_cast<int>(size), hexDump(data, size).c_str());
  }
  const int fd = fFd;
  if (!fGood || fd < 0) {
    log.debug("#comm,write,unavailable,good,%{public}d,open,%{public}d", fGood ? 1 : 0, fd >= 0 ? 1 : 0);
    return -1;
  }
  const ssize_t result = ::write(fd, data, size);
  if (result < 0) {
    const int error = errno;
    if (isWouldBlock(error)) {
      log.debug("#comm,write,errno,%{public}d", error);
      return 0;
    }
    fGood = false;
    orbitd::log::warning().notice("#comm,write,errno,%{public}d", error);
    return -1;
  }
  // May be less than size; writeComplete() sends the rest.
  return result;
}

bool CommUart::writeComplete(const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t result = write(data + done, size - done);
    // Bytes already sent stay sent, so false can mean that part of the data went out.
    if (result < 0) break;
    done += static_cast<size_t>(result);
  }
  return done == size;
}

bool CommUart::readFlush() {
  const auto& log = orbitd::log::general();
  const int fd = fFd;
  if (fd < 0) {
    log.info("#comm,readFlush,not open");
    return false;
  }
  // Discards bytes that were received but not yet read; output still waiting to be sent is kept.
  if (::tcflush(fd, TCIFLUSH) != 0) {
    fGood = false;
    log.info("#comm,readFlush,TCIFLUSH error,%{public}d", errno);
    return false;
  }
  log.debug("#comm,readFlush,success");
  return true;
}

bool CommUart::readWriteFlush() {
  const auto& log = orbitd::log::general();
  const int fd = fFd;
  if (fd < 0) {
    log.info("#comm,readWriteFlush,not open");
    return false;
  }
  // Discards both directions, including output that has not been sent yet.
  if (::tcflush(fd, TCIOFLUSH) != 0) {
    fGood = false;
    orbitd::log::warning().notice("#comm,readWriteFlush,TCIOFLUSH error,%{public}d", errno);
    return false;
  }
  log.debug("#comm,readWriteFlush,success");
  return true;
}

bool CommUart::setRtsState(int state) {
  const auto& log = orbitd::log::general();
  log.info("#comm,setRtsState,%{public}d", state);
  // Other values leave the line alone and count as success.
  if (state != 0 && state != 1) return true;
  if (const int error = fRts->setRts(fFd, state == 1); error != 0) {
    log.error("#comm,setRtsState,%{public}d,ioctl error,%{public}d", state, error);
    return false;
  }
  return true;
}

bool CommUart::enterLowPowerMode() {
  const auto& log = orbitd::log::general();
  if (!setRtsState(0)) {
    log.error("#comm,enterLowPowerMode,failure");
    return false;
  }
  log.notice("#comm,enterLowPowerMode,success");
  // Set only after the line has changed. While it is set, waitForDataAvailable() logs incoming
  // data as an error but still reports it.
  fInLowPowerMode = true;
  return true;
}

bool CommUart::exitLowPowerMode() {
  const auto& log = orbitd::log::general();
  // Raises RTS again. If that fails, the flag stays set, since the line may still signal sleep.
  if (!setRtsState(1)) {
    log.error("#comm,exitLowPowerMode,failure");
    return false;
  }
  log.notice("#comm,exitLowPowerMode,success");
  fInLowPowerMode = false;
  return true;
}

double CommUart::readTimeoutValue() const { return fConfig.timeoutTenthsOfSeconds * 10.0; }

TimeMarkStrobeResult CommUart::pulseTimeMarkStrobe() {
  orbitd::log::general().error("#comm,pulseTimeMarkStrobe not supported");
  return {};
}

}  // namespace GnssHal
