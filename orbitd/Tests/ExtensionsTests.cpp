// The receiver-generation extensions of both families.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalExtensionsQuilloImpl.h"
#include "orbitd/Sources/HAL/Implementation/GnssHalExtensionsTarnikImpl.h"
#include "orbitd/Tests/HalSettings.h"
#include "platform/log/Log.h"
#include "platform/root/Root.h"

namespace {

using GnssHal::ExtensionsQuilloImpl;
using GnssHal::ExtensionsTarnik;
using GnssHal::ExtensionsTarnikImpl;
using CntinStatus = ExtensionsTarnik::CntinStatus;

// The device manager's side of the Tarnik functions: it keeps the latest
// CNTIN answer, as the real one does.
struct TarnikDaemon {
  std::vector<ExtensionsTarnik::RecoveryStatistics> statistics;
  // Empty until the first enable. Tests call it to play the daemon's reply, at a time they choose.
  std::function<void(CntinStatus)> answer;
  int enables = 0;
  int disables = 0;

  // The callbacks capture this and the settings go in by address, so the daemon and the settings
  // must both outlive the returned object.
  std::unique_ptr<ExtensionsTarnikImpl> make(const HalSettings& settings) {
    return std::make_unique<ExtensionsTarnikImpl>(
        [this](const ExtensionsTarnik::RecoveryStatistics& s) { statistics.push_back(s); },
        [this](std::function<void(CntinStatus)> a) {
          ++enables;
          answer = std::move(a);
        },
        [this] { ++disables; }, &settings.platform(), &settings.preferences());
  }
};

// The minimum depends on the hardware number, while the maximum is 36 in each row. Hardware
// without a threshold gets -1 and a log line.
TEST(ExtensionsTarnik, CrossCorrelationThresholdsByHardware) {
  struct Case {
    int32_t hardware;
    double minimum;
  };
  // The neighbours 14 and 15, and 18 and 19, pin where the value changes. 29, 36 and 40 have no
  // threshold here, although platform() knows them.
  const std::vector<Case> cases = {{1, 18.0},  {2, 18.0},  {4, 18.0},  {14, 18.0}, {15, 24.0}, {18, 24.0},
                                   {19, 22.0}, {3, -1.0},  {29, -1.0}, {36, -1.0}, {37, -1.0}, {40, -1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hardware);
    HalSettings settings(c.hardware);
    TarnikDaemon daemon;
    auto extensions = daemon.make(settings);
    platform::log::Capture capture;
    EXPECT_DOUBLE_EQ(extensions->getGpsCrossCorrelationMinThreshold_dBHz(), c.minimum);
    // A negative minimum also marks the rows that must log the unexpected hardware, so known
    // hardware is checked to stay silent.
    EXPECT_EQ(capture.contains("HalExtensions,Unexpected hardware," + std::to_string(c.hardware)), c.minimum < 0);
    EXPECT_DOUBLE_EQ(extensions->getGpsCrossCorrelationMaxThreshold_dBHz(), 36.0);
  }
}

// Code 0 means unknown hardware and must come with a log line. The other codes must come without
// one.
TEST(ExtensionsTarnik, PlatformCodesByHardware) {
  const std::vector<std::pair<int32_t, int>> cases = {{1, 1},  {4, 1},  {19, 1}, {29, 1}, {5, 2},  {12, 2},
                                                      {36, 2}, {40, 2}, {13, 3}, {14, 3}, {3, 0},  {20, 0}};
  for (const auto& [hardware, code] : cases) {
    SCOPED_TRACE(hardware);
    HalSettings settings(hardware);
    TarnikDaemon daemon;
    // Opened before make(), so a line logged during construction would count as well.
    platform::log::Capture capture;
    EXPECT_EQ(daemon.make(settings)->platform(), code);
    EXPECT_EQ(capture.contains("UnknownPlatformExtensionTarnik"), code == 0);
  }
}

// Both conditions are needed: hardware 1 fails when it is not a phone, and hardware 20 fails
// although it is one.
TEST(ExtensionsTarnik, CntinAvailableOnTarnikPhonesOnly) {
  struct Case {
    int32_t hardware;
    bool phone;
    bool available;
  };
  for (const Case& c : std::vector<Case>{{1, true, true}, {13, true, true}, {1, false, false}, {20, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.hardware << (c.phone ? " phone" : " other"));
    HalSettings settings(c.hardware, c.phone);
    TarnikDaemon daemon;
    EXPECT_EQ(daemon.make(settings)->isCntinAvailable(), c.available);
  }
}

// Enabling hands the daemon an answer function, and the daemon's later call to it is passed on to
// whatever handler the engine has set by then.
TEST(ExtensionsTarnik, CntinStatusReachesTheEngineOnlyWithAHandler) {
  HalSettings settings(1);
  TarnikDaemon daemon;
  auto extensions = daemon.make(settings);
  platform::log::Capture capture;
  extensions->setCntinEnable();
  // Calling an empty std::function would throw, so the test stops here if enabling passed nothing
  // on.
  ASSERT_TRUE(daemon.answer);
  daemon.answer(CntinStatus::kEnabled);  // no handler yet: logged and dropped
  EXPECT_TRUE(capture.contains("#cntin,status,1,hasHandler,0"));

  std::vector<CntinStatus> engine;
  extensions->setCntinStatusCb([&engine](CntinStatus s) { engine.push_back(s); });
  EXPECT_TRUE(capture.contains("#cntin,setCntinStatusCb"));
  // Repeated enables are not merged: with the first one the daemon has seen 1 + 2 = 3.
  extensions->setCntinEnable();
  extensions->setCntinEnable();
  EXPECT_EQ(daemon.enables, 3);
  daemon.answer(CntinStatus::kEnableFailed);
  // Exactly one entry: the earlier kEnabled was dropped for good and is not replayed when a
  // handler is set.
  EXPECT_EQ(engine, std::vector<CntinStatus>{CntinStatus::kEnableFailed});
  EXPECT_TRUE(capture.contains("#cntin,status,2,hasHandler,1"));

  extensions->setCntinDisable();
  EXPECT_EQ(daemon.disables, 1);
  EXPECT_TRUE(capture.contains("#cntin,setCntinDisable"));

  // An answer that comes after the engine let the object go touches nothing gone.
  extensions.reset();
  // The daemon still holds the answer function, and calling it still reaches the engine's handler,
  // taking the count from 1 to 2. The function must therefore keep alive what it uses instead of
  // pointing into the destroyed object.
  daemon.answer(CntinStatus::kDisabled);
  EXPECT_EQ(engine.size(), 2u);
}

TEST(ExtensionsTarnik, NamesPathsStatisticsAndFactoryTests) {
  HalSettings settings(1);
  TarnikDaemon daemon;
  auto extensions = daemon.make(settings);
  EXPECT_EQ(*extensions->bundleName(), "com.orvane.orbitd");
  EXPECT_EQ(*extensions->nvStorePath(), platform::rootPath("/var/db/orbitd/").string());
  // Changed after construction and still picked up, so the path is read from the preferences at
  // each call and not cached.
  settings.set("DatabasePath", "/var/db/elsewhere/");
  EXPECT_EQ(*extensions->nvStorePath(), platform::rootPath("/var/db/elsewhere/").string());
  EXPECT_EQ(extensions->factoryTestXml(), nullptr);
  EXPECT_EQ(extensions->factoryTestJob(), nullptr);
  ExtensionsTarnik::RecoveryStatistics statistics;
  statistics.num_recovery_attempts = 3;
  statistics.recovery_points.push_back({"engine.c", 12, "recover"});
  extensions->submitSoftwareRecoveryStatistics(statistics);
  // Guards the indexing below, which would be undefined on an empty vector.
  ASSERT_EQ(daemon.statistics.size(), 1u);
  EXPECT_EQ(daemon.statistics[0].num_recovery_attempts, 3);
  EXPECT_EQ(daemon.statistics[0].recovery_points[0].function, "recover");
  // Compared with the utility's own result, because a week taken from the build date would not
  // hold as a constant.
  EXPECT_EQ(extensions->getGpsWeekFromBuildDate(), orbitd::util::getGpsWeekFromBuildDate());
}

// Code 0 is returned for known and unknown hardware alike, so only the log line tells them apart:
// 28 gives 0 silently, 29 gives 0 with the complaint.
TEST(ExtensionsQuillo, PlatformCodesByHardware) {
  const std::vector<std::pair<int32_t, int>> cases = {{20, 0}, {28, 0}, {39, 0}, {30, 1},
                                                      {35, 1}, {38, 1}, {29, 0}, {1, 0}};
  for (const auto& [hardware, code] : cases) {
    SCOPED_TRACE(hardware);
    HalSettings settings(hardware);
    // Both daemon functions may be null as long as nothing is requested through them.
    ExtensionsQuilloImpl extensions(nullptr, nullptr, &settings.platform(), &settings.preferences());
    platform::log::Capture capture;
    EXPECT_EQ(extensions.platform(), code);
    // Known means 20 to 28, or 30 and up. 29 falls in the gap and 1 lies below the range.
    const bool known = (hardware >= 20 && hardware <= 28) || hardware >= 30;
    EXPECT_EQ(capture.contains("Unhandled platform in ExtensionsQuillo"), !known);
  }
}

TEST(ExtensionsQuillo, FixedValuesAndSettings) {
  HalSettings settings(22);
  ExtensionsQuilloImpl extensions(nullptr, nullptr, &settings.platform(), &settings.preferences());
  EXPECT_EQ(extensions.intValue(), 0);
  EXPECT_EQ(extensions.delayPairs(), (std::array<double, 4>{35.0, 23.0, 23.0, 23.0}));
  platform::log::Capture capture;
  // The expected value goes through float because -7.149f widened to double is not the double
  // -7.149, and the comparison allows only a few units in the last place.
  EXPECT_DOUBLE_EQ(extensions.groupDelayL1InCAChips(), static_cast<double>(-7.149f));
  EXPECT_TRUE(capture.contains("ExtensionsQuilloImpl,groupDelayL1InCAChips,"));
  // The setting works inverted: expecting it turns inertial fusion off. It is read at each call,
  // so one object shows both results.
  settings.set("ThimbrelExpected", true);
  EXPECT_FALSE(extensions.enableInertialFusion());
  settings.set("ThimbrelExpected", false);
  EXPECT_TRUE(extensions.enableInertialFusion());
  EXPECT_EQ(extensions.getGpsWeekFromBuildDate(), orbitd::util::getGpsWeekFromBuildDate());
}

// A request travels to the daemon function together with its answer callback. The test keeps that
// callback and calls it later, as a daemon that replies asynchronously would.
TEST(ExtensionsQuillo, LtlRequestsAndBasebandResetsReachTheDaemon) {
  HalSettings settings(31);
  std::vector<int32_t> requested;
  std::function<void(const ExtensionsQuilloImpl::LtlInfo&)> kept;
  std::vector<std::pair<int, std::string>> resets;
  ExtensionsQuilloImpl extensions(
      [&](const ExtensionsQuilloImpl::LtlInfoRequest& r, std::function<void(const ExtensionsQuilloImpl::LtlInfo&)> a) {
        requested.push_back(r.info_type);
        kept = std::move(a);
      },
      [&](int code, std::string reason) { resets.emplace_back(code, std::move(reason)); }, &settings.platform(),
      &settings.preferences());
  int answered = 0;
  // The callback adds the type instead of setting a flag, so 2 proves a single call with the right
  // content; two calls would give 4.
  extensions.requestLtlInfo({2}, [&](const ExtensionsQuilloImpl::LtlInfo& info) { answered += info.info_type; });
  EXPECT_EQ(requested, std::vector<int32_t>{2});
  ASSERT_TRUE(kept);
  ExtensionsQuilloImpl::LtlInfo info;
  info.info_type = 2;
  kept(info);
  EXPECT_EQ(answered, 2);

  platform::log::Capture capture;
  // The code and the reason must reach the daemon unchanged, and only once.
  extensions.requestBasebandReset(7, "hung");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0], (std::pair<int, std::string>{7, "hung"}));
  EXPECT_TRUE(capture.contains("#bbReset,extensionsQuillo,7,"));

  // Without an LTL function (requests not enabled) the answer is dropped uncalled.
  ExtensionsQuilloImpl withoutLtl(nullptr, [](int, std::string) {}, &settings.platform(), &settings.preferences());
  bool called = false;
  withoutLtl.requestLtlInfo({0}, [&](const ExtensionsQuilloImpl::LtlInfo&) { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
