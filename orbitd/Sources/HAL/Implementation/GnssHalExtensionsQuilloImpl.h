#pragma once

#include <array>
#include <functional>
#include <string>

#include "orbitd/Sources/HAL/GnssHalExtensionsQuillo.h"

class OrbitdPlatformInfo;
class OrbitdPreferences;

namespace GnssHal {

// The Quillo family's extensions: LTL calibration requests and baseband
// resets through the device manager, fixed delay values, the L1 group delay
// and inertial-fusion settings, and the platform code by hardware number.
//
// Threads: the engine calls every operation on its own threads; the object
// takes no lock (its members are fixed at construction).
class ExtensionsQuilloImpl : public ExtensionsQuillo {
 public:
  using LtlRequestFunction = std::function<void(LtlInfoRequest const&, std::function<void(LtlInfo const&)>)>;
  using BasebandResetFunction = std::function<void(int code, std::string reason)>;

  // An empty `ltlRequest` drops LTL requests. `platform` and `preferences`
  // null mean the process's; both must outlive the object.
  ExtensionsQuilloImpl(LtlRequestFunction ltlRequest, BasebandResetFunction basebandReset,
                       const OrbitdPlatformInfo* platform = nullptr, const OrbitdPreferences* preferences = nullptr);
  ExtensionsQuilloImpl(const ExtensionsQuilloImpl&) = delete;
  ExtensionsQuilloImpl& operator=(const ExtensionsQuilloImpl&) = delete;

  int getGpsWeekFromBuildDate() const override;
  void requestLtlInfo(LtlInfoRequest const& request, std::function<void(LtlInfo const&)> answer) override;
  int intValue() const override;
  std::array<double, 4> delayPairs() const override;
  double groupDelayL1InCAChips() const override;
  bool enableInertialFusion() const override;
  int platform() const override;
  void requestBasebandReset(int code, std::string reason) override;

 private:
  const OrbitdPlatformInfo& platformInfo() const;
  const OrbitdPreferences& preferences() const;

  LtlRequestFunction fLtlRequest;
  BasebandResetFunction fBasebandReset;
  const int fIntValue = 0;
  const std::array<double, 4> fDelayPairs = {35.0, 23.0, 23.0, 23.0};
  const OrbitdPlatformInfo* const fPlatform;
  const OrbitdPreferences* const fPreferences;
};

}  // namespace GnssHal
