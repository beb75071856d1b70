#pragma once

#include <memory>

namespace GnssHal {

// Control of a serial port's request-to-send modem line, apart from the
// port itself because pseudo-terminals refuse modem-line requests.
// Implementations are safe to call from any thread.
class SerialRtsControl {
 public:
  virtual ~SerialRtsControl() = default;
  // Sets (`asserted` true) or clears the RTS line of the open port `fd`.
  // Returns 0, or the errno of the refused request.
  virtual int setRts(int fd, bool asserted) = 0;

  // The modem-line requests of the serial driver. Shared, never null.
  static std::shared_ptr<SerialRtsControl> system();
};

}  // namespace GnssHal
