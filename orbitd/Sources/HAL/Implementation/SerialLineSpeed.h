#pragma once

namespace GnssHal::serial {

// Arbitrary line speeds through the driver's second-generation terminal
// attributes (the speed given in bit/s instead of a speed code). Kept apart
// from <termios.h>, whose attribute structure has the same name. Any thread.

// Sets input and output speed of the open port `fd` to `speed` bit/s,
// keeping every other attribute. Returns 0 or the errno of the request.
int setCustomLineSpeed(int fd, unsigned long speed);

// Reads the input and output speed in bit/s; false when the port refuses.
bool readLineSpeeds(int fd, unsigned long& input, unsigned long& output);

}  // namespace GnssHal::serial
