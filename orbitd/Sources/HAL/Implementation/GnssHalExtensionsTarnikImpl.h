#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "orbitd/Sources/HAL/GnssHalExtensionsTarnik.h"

class OrbitdPlatformInfo;
class OrbitdPreferences;

namespace GnssHal {

// The Tarnik family's extensions: thresholds and platform code by hardware
// number, the daemon's bundle name and store directory, recovery statistics
// and CNTIN clock control through the device manager.
//
// Threads: the engine calls every operation on its own threads; the CNTIN
// answer runs on the device queue. The engine's CNTIN status callback is
// shared by both under a lock of its own, and is called outside it.
class ExtensionsTarnikImpl : public ExtensionsTarnik {
 public:
  using RecoveryStatisticsFunction = std::function<void(RecoveryStatistics const&)>;
  // Receives the answer through which the client's CNTIN status comes back.
  using CntinEnableFunction = std::function<void(std::function<void(CntinStatus)>)>;
  using CntinDisableFunction = std::function<void()>;

  // `platform` and `preferences` null mean the process's; both must outlive
  // the object.
  ExtensionsTarnikImpl(RecoveryStatisticsFunction recoveryStatistics, CntinEnableFunction cntinEnable,
                       CntinDisableFunction cntinDisable, const OrbitdPlatformInfo* platform = nullptr,
                       const OrbitdPreferences* preferences = nullptr);
  ExtensionsTarnikImpl(const ExtensionsTarnikImpl&) = delete;
  ExtensionsTarnikImpl& operator=(const ExtensionsTarnikImpl&) = delete;

  int getGpsWeekFromBuildDate() const override;
  double getGpsCrossCorrelationMinThreshold_dBHz() const override;
  double getGpsCrossCorrelationMaxThreshold_dBHz() const override;
  void submitSoftwareRecoveryStatistics(RecoveryStatistics const& statistics) override;
  bool isCntinAvailable() const override;
  void setCntinEnable() const override;
  void setCntinDisable() const override;
  void setCntinStatusCb(std::function<void(CntinStatus)> callback) override;
  std::unique_ptr<std::string> bundleName() const override;
  std::unique_ptr<std::string> nvStorePath() const override;
  int platform() const override;
  std::unique_ptr<std::string> factoryTestXml() const override;
  std::unique_ptr<std::string> factoryTestJob() const override;

 private:
  // The engine's status callback, shared with the answers handed out, so an
  // answer that arrives late still finds it.
  struct CntinState {
    std::mutex mutex;
    std::function<void(CntinStatus)> statusCallback;
  };

  const OrbitdPlatformInfo& platformInfo() const;
  const OrbitdPreferences& preferences() const;

  RecoveryStatisticsFunction fRecoveryStatistics;
  CntinEnableFunction fCntinEnable;
  CntinDisableFunction fCntinDisable;
  const std::shared_ptr<CntinState> fCntinState = std::make_shared<CntinState>();
  std::function<std::unique_ptr<std::string>()> fFactoryTestXml;
  std::function<std::unique_ptr<std::string>()> fFactoryTestJob;
  const OrbitdPlatformInfo* const fPlatform;
  const OrbitdPreferences* const fPreferences;
};

}  // namespace GnssHal
