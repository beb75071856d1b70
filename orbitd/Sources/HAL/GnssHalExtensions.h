#pragma once

namespace GnssHal {

// Values and services a receiver generation's engine asks the platform for,
// beyond the common hardware interfaces. The engine owns the object it is
// given and calls it on its own threads. The order of the virtual operations
// is part of the contract with the engine libraries.
class Extensions {
 public:
  virtual ~Extensions() = default;
  // The GPS week of the daemon's build date.
  virtual int getGpsWeekFromBuildDate() const = 0;
};

}  // namespace GnssHal
