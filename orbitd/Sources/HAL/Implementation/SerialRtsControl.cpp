/*
 * Switches RTS with modem-bit ioctls, through one stateless object that all callers share.
 */
#include "orbitd/Sources/HAL/Implementation/SerialRtsControl.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace GnssHal {
namespace {

class SystemRtsControl final : public SerialRtsControl {
 public:
  int setRts(int fd, bool asserted) override {
    int bits = TIOCM_RTS;
    // Both requests touch just the bits set in the mask, so DTR keeps its state.
    return ::ioctl(fd, asserted ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
  }
};

}  // namespace

std::shared_ptr<SerialRtsControl> SerialRtsControl::system() {
  static const std::shared_ptr<SerialRtsControl> control = std::make_shared<SystemRtsControl>();
  return control;
}

}  // namespace GnssHal
