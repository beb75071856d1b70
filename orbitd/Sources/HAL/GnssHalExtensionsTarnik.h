#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orbitd/Sources/HAL/GnssHalExtensions.h"

namespace GnssHal {

// Extensions of the Tarnik receiver family. Operation order is part of the
// contract with the engine libraries.
class ExtensionsTarnik : public Extensions {
 public:
  // The engine's software-recovery statistics.
  struct RecoveryPoint {
    std::string file;
    int32_t line_number = 0;
    std::string function;
  };
  struct RecoveryStatistics {
    std::vector<RecoveryPoint> recovery_points;
    bool recovery_attempted = false;
    int32_t num_recovery_attempts = 0;
    bool recovered = false;
    bool in_out_recovery = false;
  };

  // Status of the CNTIN clock as the client reports it.
  enum class CntinStatus : int32_t {
    kDisabled = 0,
    kEnabled = 1,
    kEnableFailed = 2,
    kDisableFailed = 3,
    kInterfaceOn = 4,
    kInterfaceOff = 5,
  };

  virtual double getGpsCrossCorrelationMinThreshold_dBHz() const = 0;
  virtual double getGpsCrossCorrelationMaxThreshold_dBHz() const = 0;
  virtual void submitSoftwareRecoveryStatistics(RecoveryStatistics const& statistics) = 0;
  virtual bool isCntinAvailable() const = 0;
  virtual void setCntinEnable() const = 0;
  virtual void setCntinDisable() const = 0;
  virtual void setCntinStatusCb(std::function<void(CntinStatus)> callback) = 0;
  virtual std::unique_ptr<std::string> bundleName() const = 0;
  virtual std::unique_ptr<std::string> nvStorePath() const = 0;
  virtual int platform() const = 0;
  // Null when no factory test is configured.
  virtual std::unique_ptr<std::string> factoryTestXml() const = 0;
  virtual std::unique_ptr<std::string> factoryTestJob() const = 0;
};

}  // namespace GnssHal
