#pragma once

#include "orbitd/Sources/HAL/GnssFix.h"

// The plausibility check of an engine fix, split into the parts the fix
// path logs when it drops a fix. Every comparison with a NaN fails. Pure;
// any thread.
struct OrbitdFixSanity {
  bool time = false;
  bool position = false;
  bool velocity = false;
  // The course clause of the velocity part alone.
  bool course = false;

  static OrbitdFixSanity check(const gnss::Fix& fix);
  bool sane() const { return time && position && velocity; }
};

// True when the fix passes every part of the check.
bool isFixSane(const gnss::Fix& fix);
