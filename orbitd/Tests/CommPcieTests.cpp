// The PCIe transport over a fake baseband link on its own thread, with the
// process clocks replaced by a manual clock.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/HAL/Implementation/GnssHalCommPcie.h"
#include "orbitd/Tests/FakeBasebandLink.h"
#include "orbitd/Tests/HalSettings.h"
#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

namespace {

using GnssHal::CommPcie;

// What the daemon's callbacks saw.
struct Seen {
  // The callbacks append on whichever thread the link runs them, so they take this lock before
  // touching the vectors.
  std::mutex mutex;
  std::vector<std::string> exits;
  std::vector<GnssHal::TimeTransferPulseMark> marks;
  std::vector<std::vector<uint8_t>> reads;

  // Returns a copy made under the lock, so a comparison never walks a vector that a callback is
  // growing.
  std::vector<std::string> exitReasons() {
    std::lock_guard<std::mutex> lock(mutex);
    return exits;
  }
};

// Members are built in this order and destroyed in reverse, so manual time is in place before the
// settings and the link exist and is removed after them. A transport made in a test body is gone
// before any of them.
class CommPcieTest : public testing::Test {
 protected:
  // The parameter hides the member of the same name, which lets a test give each transport its own
  // record. The callbacks keep a reference to it, so the record must outlive the transport.
  std::unique_ptr<CommPcie> make(Seen& seen, const OrbitdPlatformInfo& platform) {
    auto pcie = std::make_unique<CommPcie>(
        [&seen](std::string reason) {
          std::lock_guard<std::mutex> lock(seen.mutex);
          seen.exits.push_back(std::move(reason));
        },
        [&seen](GnssHal::TimeTransferPulseMark mark) {
          std::lock_guard<std::mutex> lock(seen.mutex);
          seen.marks.push_back(mark);
        },
        link, &platform);
    // Pauses between open attempts run on the manual clock, so a schedule of 72 seconds takes no
    // such time in reality.
    pcie->setSleeperForTesting([this](uint64_t ns) { clock->sleep(ns); });
    return pcie;
  }
  std::unique_ptr<CommPcie> make() { return make(seen, settings.platform()); }

  platform::clock::ScopedManualClock clock;
  // Platform 31 supports the time-mark strobe; the strobe failure test uses 20 to be refused.
  HalSettings settings{31};
  std::shared_ptr<FakeBasebandLink> link = std::make_shared<FakeBasebandLink>();
  Seen seen;
};

TEST_F(CommPcieTest, OpenSetsTheLinkParameters) {
  auto pcie = make();
  EXPECT_FALSE(pcie->isOpen());
  ASSERT_TRUE(pcie->open());
  EXPECT_TRUE(pcie->isOpen());
  ASSERT_EQ(link->creates.size(), 1u);
  const auto& p = link->creates[0];
  EXPECT_EQ(p.kind, 14u);
  EXPECT_EQ(p.openTimeoutMs, 30000u);
  EXPECT_EQ(p.options, 0x15u);
  EXPECT_EQ(p.readQueueDepth, 4u);
  EXPECT_EQ(p.readBufferSize, 4096u);
  EXPECT_EQ(p.writeQueueDepth, 25u);
  // The link hands this pointer back with status events, so it has to be the transport itself.
  EXPECT_EQ(p.statusContext, pcie.get());
  EXPECT_NE(p.statusHandler, nullptr);
  EXPECT_NE(p.readCompletion, nullptr);
  EXPECT_NE(p.writeCompletion, nullptr);
  // The second open succeeds without a second create: the link still counts one.
  platform::log::Capture capture;
  EXPECT_TRUE(pcie->open());
  EXPECT_TRUE(capture.contains("#pcie,open,already open"));
  EXPECT_EQ(link->creates.size(), 1u);
}

// Opening has a total budget of 72 s. One attempt may take 30 s or what is left of the budget,
// whichever is less. After a quick failure the next attempt starts 5 s later; after a full timeout
// it follows at once.
TEST_F(CommPcieTest, RetrySchedules) {
  struct Attempt {
    uint64_t atSeconds;
    uint32_t timeoutMs;
  };
  struct Case {
    const char* name;
    bool runsIntoTimeout;
    int succeedOnAttempt;  // 0: never
    std::vector<Attempt> expected;
    bool opened;
  };
  std::vector<Attempt> immediate;
  // Fifteen attempts start at 0, 5, ... 70 s. Up to 40 s the full 30 s still fit (72 - 40 = 32);
  // at 45 s the timeout is 27 s and at 70 s it is 2 s. A start at 75 s would lie past the budget.
  for (uint64_t t = 0; t <= 70; t += 5) {
    immediate.push_back({t, static_cast<uint32_t>(std::min<uint64_t>(30, 72 - t)) * 1000});
  }
  // In the timeout case the third attempt starts at 60 s with 72 - 60 = 12 s left and uses them
  // up, so there is no fourth.
  const std::vector<Case> cases = {
      {"fail at once", false, 0, immediate, false},
      {"run into timeouts", true, 0, {{0, 30000}, {30, 30000}, {60, 12000}}, false},
      {"second attempt opens", false, 2, {{0, 30000}, {5, 30000}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The manual clock is not reset between cases, so attempt times are taken relative to the
    // start of the case.
    const uint64_t base = clock->continuousNs();
    std::vector<Attempt> attempts;
    link->creates.clear();
    link->onCreate = [&](const GnssHal::BasebandLink::Parameters& p) {
      attempts.push_back({(clock->continuousNs() - base) / 1'000'000'000, p.openTimeoutMs});
      // Moves time forward by the whole timeout, as a create that blocks until it gives up would.
      if (c.runsIntoTimeout) clock->advance(uint64_t{p.openTimeoutMs} * 1'000'000);
      // The attempt was recorded above, so the count is at least 1 here and a succeedOnAttempt of
      // 0 never matches.
      return static_cast<int>(attempts.size()) == c.succeedOnAttempt;
    };
    auto pcie = make();
    platform::log::Capture capture;
    EXPECT_EQ(pcie->openWithRetries(72), c.opened);
    // Must stop the test on a mismatch, because the loop below indexes both vectors with the same
    // i.
    ASSERT_EQ(attempts.size(), c.expected.size());
    for (size_t i = 0; i < attempts.size(); ++i) {
      EXPECT_EQ(attempts[i].atSeconds, c.expected[i].atSeconds) << "attempt " << i;
      EXPECT_EQ(attempts[i].timeoutMs, c.expected[i].timeoutMs) << "attempt " << i;
    }
    EXPECT_EQ(capture.count("#pcie,thisOpen,start,thisTimeoutSec,"), c.expected.size());
    EXPECT_TRUE(capture.contains(std::string("#pcie,overallOpen,success,") + (c.opened ? "1" : "0")));
  }
}

// The callbacks are shared by the transports of the process: the one built last takes over the
// exit callback, even though the first opened the link. The event therefore lands in secondSeen
// and not in seen.
TEST_F(CommPcieTest, SecondTransportCollidesAndTakesTheExitCallback) {
  auto first = make();
  ASSERT_TRUE(first->open());
  // A read callback owns the buffer it is given and releases it with free. It is set before the
  // second transport is built because the collision message is about a read callback already in
  // place.
  first->setReadCallback([](const uint8_t* buffer, size_t) { std::free(const_cast<uint8_t*>(buffer)); });
  Seen secondSeen;
  platform::log::Capture capture;
  auto second = make(secondSeen, settings.platform());
  EXPECT_TRUE(capture.contains("#pcie,sReadCallbackFunction collision"));
  link->fireStatus(1);
  link->drain();
  EXPECT_TRUE(seen.exitReasons().empty());
  EXPECT_EQ(secondSeen.exitReasons(), std::vector<std::string>{"#pcie_TransportStatusError"});
}

// A fresh record and transport per case let the whole list be compared with a single reason, which
// catches both a missing and a repeated call.
TEST_F(CommPcieTest, StatusEventsCallTheExitCallbackOnceWithTheirReason) {
  struct Case {
    uint32_t status;
    const char* reason;
    const char* line;
  };
  const std::vector<Case> cases = {
      {0, "#pcie_TransportStatusNotReady", "#pcie,statusBlock,GorvelStatusNotReady,"},
      {1, "#pcie_TransportStatusError", "#pcie,statusBlock,GorvelStatusError,"},
      {0x42, "#pcie_UnknownStatus", "#pcie,statusBlock,Unrecognized status 0x00000042,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Seen caseSeen;
    auto pcie = make(caseSeen, settings.platform());
    ASSERT_TRUE(pcie->open());
    // Installed so that its removal can be seen: the read delivered after the status event must be
    // logged with callback,0.
    pcie->setReadCallback([](const uint8_t* buffer, size_t) { std::free(const_cast<uint8_t*>(buffer)); });
    platform::log::Capture capture;
    link->fireStatus(c.status);
    // Status events are handled on the link's thread; the expectations below hold once the queue
    // has been worked off.
    link->drain();
    EXPECT_EQ(caseSeen.exitReasons(), std::vector<std::string>{c.reason});
    EXPECT_TRUE(capture.contains(c.line));
    EXPECT_TRUE(capture.contains(std::string("#pcie,invoking exit callback,") + c.reason));
    // The status handler closed the transport: the read callback is gone.
    EXPECT_TRUE(capture.contains("#pcie,ignoring close"));
    link->deliverRead(0, {1, 2});
    link->drain();
    EXPECT_TRUE(capture.contains("callback,0"));
  }
}

// The first error calls the exit callback and the process lives on. An error after that ends the
// process, with code 254 for a write error and 255 for a status event.
TEST_F(CommPcieTest, WriteErrorsEndTheProcessAfterTheExitCallbackHasRun) {
  // In this style each child starts the test binary again and repeats the test up to its own death
  // statement, so it too has already used up the exit callback through the first write error.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TemporaryFolderScope scratch;  // the dying children's settings folders go inside it
  auto pcie = make();
  ASSERT_TRUE(pcie->open());
  link->writeStatus = 0xe00002e8;
  const uint8_t data[3] = {1, 2, 3};
  // The write is accepted and returns its size; the error comes later, through the write
  // completion.
  EXPECT_EQ(pcie->write(data, 3), 3);
  link->drain();
  EXPECT_EQ(seen.exitReasons(), std::vector<std::string>{"#pcie_writeError"});
  EXPECT_EXIT(
      {
        pcie->write(data, 3);
        link->drain();
      },
      testing::ExitedWithCode(254), "");
  // The failing write of the statement above ran in another child, so this one meets the status
  // event as its second error.
  EXPECT_EXIT(
      {
        link->fireStatus(1);
        link->drain();
      },
      testing::ExitedWithCode(255), "");
}

TEST_F(CommPcieTest, WritesAreHandedToTheLink) {
  auto pcie = make();
  const uint8_t data[4] = {9, 8, 7, 6};
  platform::log::Capture capture;
  EXPECT_EQ(pcie->write(data, 4), -1);  // not created: no write operation
  ASSERT_TRUE(pcie->open());
  EXPECT_EQ(pcie->write(data, 4), 4);
  EXPECT_TRUE(pcie->writeComplete(data, 2));
  link->refuseWrites = true;
  EXPECT_EQ(pcie->write(data, 4), -1);
  EXPECT_FALSE(pcie->writeComplete(data, 4));
  // The three failures are the write before open, the refused write and the refused writeComplete.
  EXPECT_EQ(capture.count("#pcie, BrannicTransportWrite failure"), 3u);
  // Two writes were accepted; the lower bound leaves open whether the link also records the ones
  // it refuses.
  ASSERT_GE(link->writes.size(), 2u);
  EXPECT_EQ(link->writes[0], (std::vector<uint8_t>{9, 8, 7, 6}));
  EXPECT_EQ(link->writeModes[0], (std::pair<uint32_t, uint32_t>{1, 1000}));
  // Lets the completions of the accepted writes run, so that the empty list shows that a
  // successful completion does not call the exit callback.
  link->drain();
  EXPECT_TRUE(seen.exitReasons().empty());
}

// Of four completions just the first, successful and with data, reaches the callback. In the
// failure lines callback,1 says that a callback was set, not that it was called.
TEST_F(CommPcieTest, ReadCompletionsReachTheCallbackOrAreFreed) {
  auto pcie = make();
  ASSERT_TRUE(pcie->open());
  platform::log::Capture capture;
  EXPECT_TRUE(pcie->setReadCallback([this](const uint8_t* buffer, size_t size) {
    std::lock_guard<std::mutex> lock(seen.mutex);
    seen.reads.emplace_back(buffer, buffer + size);
    std::free(const_cast<uint8_t*>(buffer));
  }));
  EXPECT_TRUE(capture.contains("#pcie,setReadCallback,1"));
  link->deliverRead(0, {0xB5, 0x62});
  // A success status with no bytes is treated as a failed read.
  link->deliverRead(0, {});
  link->deliverRead(CommPcie::kIoAborted, {1});
  link->deliverRead(CommPcie::kIoOverrun, {1});
  link->drain();
  ASSERT_EQ(seen.reads.size(), 1u);
  EXPECT_EQ(seen.reads[0], (std::vector<uint8_t>{0xB5, 0x62}));
  EXPECT_TRUE(capture.contains("#pcie,async read failure,0x00000000,is_aborted,0,is_overrun,0,sz,0,callback,1"));
  EXPECT_TRUE(capture.contains("#pcie,async read failure,0xe00002eb,is_aborted,1,is_overrun,0,sz,1,callback,1"));
  EXPECT_TRUE(capture.contains("#pcie,async read failure,0xe00002e8,is_aborted,0,is_overrun,1,sz,1,callback,1"));
  pcie->setReadCallback(nullptr);
  EXPECT_TRUE(capture.contains("#pcie,setReadCallback,0"));
}

// The result is in continuous-clock nanoseconds, while the mark passed to the callback is in
// absolute-clock ticks. Both take the end of the pulse as its start plus its width.
TEST_F(CommPcieTest, StrobeTurnsTheTimeSyncMeasurementIntoTimeMarks) {
  auto pcie = make();
  ASSERT_TRUE(pcie->open());
  link->measurement.widthAbsTicks = 24;       // 1000 ns at 125/3
  link->measurement.startAbsTicks = 240000;   // 10 ms
  link->measurement.startContTicks = 480000;  // 20 ms
  const GnssHal::TimeMarkStrobeResult result = pcie->pulseTimeMarkStrobe();
  EXPECT_TRUE(result.valid);
  EXPECT_EQ(result.beforeContNs, 20'000'000u);
  // 480000 ticks * 125 / 3 = 20,000,000 ns, and the width of 24 ticks adds 1000 ns.
  EXPECT_EQ(result.afterContNs, 20'001'000u);
  EXPECT_EQ(link->timeSyncArguments, (std::pair<uint32_t, uint32_t>{2, 1}));
  ASSERT_EQ(seen.marks.size(), 1u);
  EXPECT_EQ(seen.marks[0].beforeAbsTicks, 240000u);
  // 240000 + 24, left in ticks.
  EXPECT_EQ(seen.marks[0].afterAbsTicks, 240024u);
}

// Walks through an unsupported platform, a closed transport and a failed completion. None of them
// may report a mark.
TEST_F(CommPcieTest, StrobeFailuresGiveTheEmptyResult) {
  platform::log::Capture capture;
  {
    // The platform alone causes this refusal, since the transport is open. The block destroys this
    // transport before the next one is made.
    HalSettings serial(20);
    auto pcie = make(seen, serial.platform());
    ASSERT_TRUE(pcie->open());
    EXPECT_FALSE(pcie->pulseTimeMarkStrobe().valid);
    EXPECT_TRUE(capture.contains("#pcie,#tt,pulseTimemarkStrobe not supported"));
  }
  auto pcie = make();
  EXPECT_FALSE(pcie->pulseTimeMarkStrobe().valid);  // not open
  ASSERT_TRUE(pcie->open());
  link->timeSync = FakeBasebandLink::TimeSync::kFail;
  EXPECT_FALSE(pcie->pulseTimeMarkStrobe().valid);
  EXPECT_TRUE(capture.contains("#pcie,#tt,completion failure,0xe00002eb"));
  EXPECT_TRUE(capture.contains("#pcie,#tt,null meas"));
  EXPECT_TRUE(seen.marks.empty());
  const GnssHal::TimeMarkStrobeResult empty = pcie->emptyValue();
  EXPECT_FALSE(empty.valid);
  EXPECT_EQ(empty.beforeContNs, 0u);
  EXPECT_EQ(empty.afterContNs, 0u);
}

// The link holds the completion back, so the strobe gives up waiting. The completion is released
// after the transport is destroyed and must then neither report a mark nor log a toggle.
TEST_F(CommPcieTest, LateStrobeCompletionTouchesNothingThatIsGone) {
  auto pcie = make();
  ASSERT_TRUE(pcie->open());
  link->timeSync = FakeBasebandLink::TimeSync::kHold;
  platform::log::Capture capture;
  EXPECT_FALSE(pcie->pulseTimeMarkStrobe().valid);
  EXPECT_TRUE(capture.contains("#pcie,#tt,timeout,"));
  // Has to come before releaseHeld, or the completion would still find a live transport.
  pcie.reset();
  link->releaseHeld();
  link->drain();
  EXPECT_TRUE(seen.marks.empty());
  EXPECT_FALSE(capture.contains("#pcie,#tt,toggled"));
}

// Reads arrive by callback, so there is no descriptor and the pulling reads fail. The flushes
// still report success, and low-power mode can be left but not entered.
TEST_F(CommPcieTest, InterfaceAnswersOfAPcieTransport) {
  auto pcie = make();
  ASSERT_TRUE(pcie->open());
  platform::log::Capture capture;
  uint8_t byte = 0;
  EXPECT_EQ(pcie->fd(), -1);
  EXPECT_FALSE(pcie->waitForDataAvailable());
  EXPECT_EQ(pcie->readTimeout(&byte, 1), -1);
  EXPECT_FALSE(pcie->readComplete(&byte, 1));
  EXPECT_TRUE(pcie->deliversReadsByCallback());
  EXPECT_TRUE(pcie->readFlush());
  EXPECT_TRUE(pcie->readWriteFlush());
  EXPECT_FALSE(pcie->enterLowPowerMode());
  EXPECT_TRUE(pcie->exitLowPowerMode());
  EXPECT_DOUBLE_EQ(pcie->readTimeoutValue(), 0.0);
  pcie->close();
  EXPECT_TRUE(pcie->isOpen());  // close never closes the link
  EXPECT_TRUE(capture.contains("#pcie,readFlush not available on PCIe"));
  EXPECT_TRUE(capture.contains("#pcie,readWriteFlush not available on PCIe"));
  EXPECT_EQ(capture.count("interface not available on PCIe platform"), 2u);
  // Destroying the transport is what frees the link, exactly once, after close has left it open.
  pcie.reset();
  EXPECT_EQ(link->frees, 1);
  EXPECT_TRUE(capture.contains("#pcie,freeInternal,success"));
}

}  // namespace
