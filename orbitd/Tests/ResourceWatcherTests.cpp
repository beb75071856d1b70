// The resource watcher's sample lines, with fake clock and usage readings.

#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/OrbitdResourceWatcher.h"
#include "platform/log/Log.h"

namespace {

struct FakeUsage {
  double now = 100;
  platform::system::ProcessorTimes times;
  bool failTimes = false;

  OrbitdResourceWatcher::Sources sources() {
    OrbitdResourceWatcher::Sources s;
    s.continuousSeconds = [this] { return now; };
    s.processorTimes = [this]() -> std::optional<platform::system::ProcessorTimes> {
      if (failTimes) return std::nullopt;
      return times;
    };
    s.memoryUsage = [] { return std::optional<platform::system::MemoryUsage>({3u << 20, 1u << 20}); };
    return s;
  }
};

TEST(ResourceWatcherTest, SecondSampleLogsLoadOverTheInterval) {
  platform::log::Capture capture;
  FakeUsage usage;
  OrbitdResourceWatcher watcher(usage.sources());
  watcher.sample();  // primes only
  EXPECT_FALSE(capture.contains("Resource,user"));
  usage.now += 0.05;  // too close: stored, not logged
  watcher.sample();
  EXPECT_FALSE(capture.contains("Resource,user"));
  usage.now += 10;
  usage.times.user = {4, 1'000'000};  // 5 s of user time over 10 s
  usage.times.system = {0, 500'000};
  watcher.sample();
  EXPECT_TRUE(capture.contains("Resource,user,50.00,sys,5.00,residentMB,3.000,footprintMB,1.000,interval,10.00"));
}

TEST(ResourceWatcherTest, FailedReadingStoresNothingAndRestartPrimesAgain) {
  platform::log::Capture capture;
  FakeUsage usage;
  OrbitdResourceWatcher watcher(usage.sources());
  usage.failTimes = true;
  watcher.sample();
  EXPECT_TRUE(capture.contains("Resource,getrusage error"));
  usage.failTimes = false;
  usage.now += 10;
  watcher.sample();
  EXPECT_FALSE(capture.contains("Resource,user"));

  watcher.start();
  watcher.start();
  EXPECT_EQ(capture.count("OrbitdResourceWatcher, created timer"), 1u);
  EXPECT_TRUE(watcher.running());
  watcher.stop();
  EXPECT_FALSE(watcher.running());
  capture.clear();
  watcher.start();  // the first sample after a restart only primes
  watcher.stop();
  EXPECT_FALSE(capture.contains("Resource,user"));
}

}  // namespace
