#include "platform/system/ResourceUsage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

using namespace platform::system;

TEST(ResourceUsage, ProcessorTimesGrowWithWork) {
  std::optional<ProcessorTimes> before = processorTimes();
  ASSERT_TRUE(before.has_value());
  EXPECT_GE(before->user.microseconds, 0);
  EXPECT_LT(before->user.microseconds, 1'000'000);
  EXPECT_LT(before->system.microseconds, 1'000'000);

  // Spin until 50 ms of user time have been used (bounded, so a broken
  // reading fails instead of hanging).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  volatile uint64_t sink = 0;
  std::optional<ProcessorTimes> after;
  do {
    for (int i = 0; i < 1'000'000; ++i) sink = sink + static_cast<uint64_t>(i);
    after = processorTimes();
    ASSERT_TRUE(after.has_value());
  } while (after->user.totalSeconds() - before->user.totalSeconds() < 0.05 &&
           std::chrono::steady_clock::now() < deadline);
  EXPECT_GE(after->user.totalSeconds() - before->user.totalSeconds(), 0.05);
  EXPECT_GE(after->system.totalSeconds(), before->system.totalSeconds());
}

TEST(ResourceUsage, FootprintCountsTouchedPrivateMemory) {
  std::optional<MemoryUsage> before = memoryUsage();
  ASSERT_TRUE(before.has_value());
  EXPECT_GT(before->residentBytes, 0u);
  EXPECT_GT(before->footprintBytes, 0u);
  EXPECT_LE(before->footprintBytes, before->residentBytes);

  constexpr size_t kSize = 64u << 20;
  std::unique_ptr<char[]> block(new char[kSize]);
  std::memset(block.get(), 0x5a, kSize);  // touch every page
  std::optional<MemoryUsage> after = memoryUsage();
  ASSERT_TRUE(after.has_value());
  EXPECT_GE(after->footprintBytes, before->footprintBytes + (48u << 20));
  EXPECT_GE(after->residentBytes, before->residentBytes + (48u << 20));
  EXPECT_EQ(block[kSize - 1], 0x5a);
}
