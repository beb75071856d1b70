/*
 * Reads and sets line speeds as plain bit/s numbers through the termios2 requests; setting first
 * fetches the current attributes, so the rest are written back unchanged.
 */
#include "orbitd/Sources/HAL/Implementation/SerialLineSpeed.h"

// <asm/termbits.h> defines its own `struct termios`: this file must not
// include <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace GnssHal::serial {

int setCustomLineSpeed(int fd, unsigned long speed) {
  struct termios2 attributes {};
  if (::ioctl(fd, TCGETS2, &attributes) != 0) return errno;
  // CBAUD covers the output speed code and the copy shifted by IBSHIFT the input one; old bits
  // left in either would mix with BOTHER.
  attributes.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  attributes.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  attributes.c_ispeed = static_cast<speed_t>(speed);
  attributes.c_ospeed = static_cast<speed_t>(speed);
  if (::ioctl(fd, TCSETS2, &attributes) != 0) return errno;
  return 0;
}

bool readLineSpeeds(int fd, unsigned long& input, unsigned long& output) {
  struct termios2 attributes {};
  if (::ioctl(fd, TCGETS2, &attributes) != 0) return false;
  input = attributes.c_ispeed;
  output = attributes.c_ospeed;
  return true;
}

}  // namespace GnssHal::serial
