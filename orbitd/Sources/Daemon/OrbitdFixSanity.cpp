/*
 * Tests a fix's fields in groups, with the course result feeding into velocity; isFixSane
 * condenses the outcome to one bool.
 */
#include "orbitd/Sources/Daemon/OrbitdFixSanity.h"

#include <cmath>

OrbitdFixSanity OrbitdFixSanity::check(const gnss::Fix& fix) {
  OrbitdFixSanity result;
  const float timeUnc = fix.gpsTimeUncertaintyNanoseconds;
  // Below 1e11 ns (100 s) a zero GPS time is refused; at 2e11 it passes. A NaN uncertainty fails
  // both ways.
  const bool timeOk = timeUnc < 1e11f ? (timeUnc > 0 && fix.gpsNanoseconds != 0) : timeUnc > 0;
  result.time = timeOk && fix.receiverClockNanoseconds != ~0ull;
  // NaN fails these comparisons too. Longitude is half-open: 180 passes, -180 does not.
  result.position = fix.latitude >= -90 && fix.latitude <= 90 && fix.longitude > -180 && fix.longitude <= 180 &&
                    fix.altitudeWgs84 >= -500 && fix.undulation >= -120 && fix.undulation <= 100 &&
                    fix.verticalUncertainty > 0 && fix.semiMajorHorizontalUncertainty > 0 &&
                    fix.semiMinorHorizontalUncertainty > 0 && fix.semiMajorAzimuth >= 0 && fix.semiMajorAzimuth < 180;
  // A course of exactly -1 passes without a look at its uncertainty.
  result.course = fix.course == -1 || (fix.course >= 0 && fix.course < 360 && fix.courseUncertainty > 0);
  result.velocity = fix.horizontalSpeed >= 0 && fix.horizontalSpeedUncertainty > 0 &&
                    std::isfinite(fix.verticalVelocity) && fix.verticalVelocityUncertainty > 0 && result.course;
  return result;
}

bool isFixSane(const gnss::Fix& fix) { return OrbitdFixSanity::check(fix).sane(); }
