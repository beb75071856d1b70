// The GPIO back end and its front ends over a fake control driver.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/HAL/Implementation/GnssHalGpioEmbedded.h"
#include "orbitd/Sources/HAL/Implementation/GpioBackend.h"
#include "orbitd/Tests/HalSettings.h"
#include "platform/clock/Clock.h"
#include "platform/log/Log.h"

namespace {

using GnssHal::GpioBackend;
using GnssHal::GpioDriver;
using GnssHal::GpioEmbedded;

// Polls every millisecond and gives up after ten seconds, so a missing event fails the test
// instead of hanging it. The condition is tried before the first sleep, so one that already holds
// returns at once.
bool eventually(const std::function<bool()>& condition) {
  // Real time from the standard library, not the platform clock that the fixture sets by hand.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A scripted driver: tests set the failure, subscription and toggle fields, then read back what
// was recorded. The mutex guards the record because calls and interrupts can come from different
// threads.
class FakeGpioDriver : public GpioDriver {
 public:
  struct Call {
    uint32_t selector;
    std::vector<uint64_t> inputs;
  };

  Connection connect(const std::string& className) override {
    std::lock_guard<std::mutex> lock(mutex);
    classNames.push_back(className);
    Connection connection;
    connection.failure = failure;
    connection.code = failureCode;
    // A failed open still found the service, so it reports one without a handle. The earlier
    // failures report neither.
    if (failure == ConnectFailure::kNone || failure == ConnectFailure::kOpen) connection.service = 0x5e;
    // Only successful connections are counted, and the count doubles as the handle: 1, then 2.
    if (failure == ConnectFailure::kNone) connection.handle = ++opened;
    return connection;
  }
  void disconnect(const Connection&) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++closed;
  }
  int32_t callScalar(const Connection&, uint32_t selector, const std::vector<uint64_t>& inputs,
                     uint32_t capacity, std::vector<uint64_t>& outputs) override {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back({selector, inputs});
    // Only the time-mark selector has outputs and a scripted result. Other selectors succeed and
    // leave the outputs alone.
    if (selector == GpioBackend::kSelectorTimeMark) {
      outputs = toggleOutputs;
      // Like a driver, never returns more values than the caller made room for.
      if (outputs.size() > capacity) outputs.resize(capacity);
      return toggleCode;
    }
    return 0;
  }
  // The handler is kept even when the scripted result is a failure, so a null handler means
  // subscribe() was never called.
  Subscription subscribe(uint64_t service, InterruptHandler h) override {
    std::lock_guard<std::mutex> lock(mutex);
    subscribedService = service;
    handler = std::move(h);
    return subscription;
  }

  // Raises an interrupt as the driver does, from a thread of its own.
  void interrupt(uint32_t type, uint64_t argument) {
    // The handler is copied under the lock but called outside it. If it called back into this
    // driver with the lock held, it would deadlock.
    InterruptHandler h;
    {
      std::lock_guard<std::mutex> lock(mutex);
      h = handler;
    }
    // Joining waits for the handler to return, which need not mean that the back end has finished
    // with the interrupt.
    std::thread([h, type, argument] { h(type, argument); }).join();
  }

  // Takes the recorded calls and leaves the list empty, so each test step sees only its own.
  std::vector<Call> takeCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(calls, {});
  }

  std::mutex mutex;
  ConnectFailure failure = ConnectFailure::kNone;
  int32_t failureCode = 0;
  Subscription subscription;
  // Ticks before and after the toggle. At 125/3 ns per tick, the 24 between them last 1000 ns.
  std::vector<uint64_t> toggleOutputs = {2400, 2424};
  int32_t toggleCode = 0;
  std::vector<std::string> classNames;
  std::vector<Call> calls;
  InterruptHandler handler;
  uint64_t subscribedService = 0;
  int opened = 0;
  int closed = 0;
};

// What a front end's notifiers received.
struct Received {
  std::mutex mutex;
  std::vector<int> levels;
  std::vector<GnssHal::TimeTransferPulseMark> marks;
  // Takes the lock because levels may be added from another thread.
  size_t levelCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return levels.size();
  }
};

// Front ends get the back end as a raw pointer. Tests hold them as locals, so they are destroyed
// before the fixture's back end.
class GpioTest : public testing::Test {
 protected:
  // Without a Received the notifier stays empty, which the strobe has to tolerate. The hardware
  // settings must outlive the front end.
  std::unique_ptr<GpioEmbedded> frontEnd(const HalSettings& hardware, Received* received = nullptr) {
    GpioEmbedded::PulseMarkNotifier notifier;
    if (received) {
      notifier = [received](GnssHal::TimeTransferPulseMark mark) {
        std::lock_guard<std::mutex> lock(received->mutex);
        received->marks.push_back(mark);
      };
    }
    return std::make_unique<GpioEmbedded>(notifier, backend.get(), &hardware.platform());
  }
  // The returned function refers to the given Received, which must therefore live as long as the
  // function is registered.
  static std::function<void(int)> recorder(Received& received) {
    return [&received](int level) {
      std::lock_guard<std::mutex> lock(received.mutex);
      received.levels.push_back(level);
    };
  }
  // Raises an interrupt and waits until the back end has handled it.
  void interrupt(platform::log::Capture& capture, uint64_t argument) {
    // Counted before the interrupt is raised, so the wait is for one more end line and earlier
    // interrupts in the same capture do not satisfy it.
    const size_t before = capture.count("#gpio,callback,end");
    driver->interrupt(7, argument);
    // An assertion in a helper leaves only the helper. The test is marked failed but goes on.
    ASSERT_TRUE(eventually([&] { return capture.count("#gpio,callback,end") > before; }));
  }

  // Strobe stamps read the process clocks: keep them exact.
  platform::clock::ScopedManualClock clock;
  // Shared with the back end, which connects in its constructor. The driver must therefore be
  // declared first, and a failure scripted in a test body affects only later connections.
  std::shared_ptr<FakeGpioDriver> driver = std::make_shared<FakeGpioDriver>();
  std::unique_ptr<GpioBackend> backend = std::make_unique<GpioBackend>(driver);
  // Hardware 1 supports the reset, wake and strobe operations alike.
  HalSettings tarnik{1};
};

// Construction alone connects and subscribes. 0x5e is the service the fake's connect() returned,
// so the subscription is made on the service that was found.
TEST_F(GpioTest, BackEndConnectsToTheControlServiceAndSubscribes) {
  EXPECT_TRUE(backend->isConnected());
  EXPECT_EQ(driver->classNames, std::vector<std::string>{"OrvaneEmbeddedGPSControl"});
  EXPECT_EQ(driver->subscribedService, 0x5eu);
  EXPECT_TRUE(driver->handler != nullptr);
}

TEST_F(GpioTest, LineOperationsWriteTheirSelectorsAndValues) {
  auto gpio = frontEnd(tarnik);
  struct Case {
    void (GpioEmbedded::*operation)();
    const char* line;
    uint32_t selector;
    uint64_t input;
  };
  // Reset writes its level directly, but device wake is inverted: low writes 1 and high writes 0.
  const std::vector<Case> cases = {
      {&GpioEmbedded::setResetLow, "#gpio,setResetLow", 1, 0},
      {&GpioEmbedded::setResetHigh, "#gpio,setResetHigh", 1, 1},
      {&GpioEmbedded::setDeviceWakeLow, "#gpio,setDeviceWakeLow", 3, 1},
      {&GpioEmbedded::setDeviceWakeHigh, "#gpio,setDeviceWakeHigh", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    platform::log::Capture capture;
    (gpio.get()->*c.operation)();
    EXPECT_TRUE(capture.contains(c.line));
    // Taking the calls empties the list, so exactly one call per row shows that an operation
    // writes once and that building the front end wrote nothing.
    const auto calls = driver->takeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].selector, c.selector);
    EXPECT_EQ(calls[0].inputs, std::vector<uint64_t>{c.input});
  }
}

// Hardware falls into three groups: all operations, reset without wake, or none. The strobe goes
// with reset, as 24 and 39 show.
TEST_F(GpioTest, OperationsAreGatedByHardwareNumber) {
  struct Case {
    int32_t hardware;
    bool reset;
    bool wake;
  };
  const std::vector<Case> cases = {{1, true, true}, {13, true, true}, {40, true, true}, {24, true, false},
                                   {39, true, false}, {31, false, false}, {38, false, false}, {3, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hardware);
    HalSettings hardware(c.hardware);
    auto gpio = frontEnd(hardware);
    platform::log::Capture capture;
    gpio->setResetLow();
    gpio->setResetHigh();
    gpio->setDeviceWakeLow();
    gpio->setDeviceWakeHigh();
    const GnssHal::TimeMarkStrobeResult strobe = gpio->pulseTimeMarkStrobe();
    std::vector<uint32_t> selectors;
    for (const auto& call : driver->takeCalls()) selectors.push_back(call.selector);
    // Built in call order. Hardware 1 expects 1, 1, 3, 3, 5, hardware 24 expects 1, 1, 5, and
    // hardware 31 expects nothing.
    std::vector<uint32_t> expected;
    if (c.reset) expected.insert(expected.end(), {1, 1});
    if (c.wake) expected.insert(expected.end(), {3, 3});
    if (c.reset) expected.push_back(5);
    EXPECT_EQ(selectors, expected);
    // Each refused pair logs two lines, so hardware 24 gives 2 and hardware 31 gives 4. The strobe
    // has a line of its own and is not counted here.
    EXPECT_EQ(capture.count("#gpio,not supported on platform"), (c.reset ? 0u : 2u) + (c.wake ? 0u : 2u));
    EXPECT_EQ(strobe.valid, c.reset);
    EXPECT_EQ(capture.contains("#gpio,pulseTimeMarkStrobe not supported"), !c.reset);
  }
}

// The argument is the inverse of the level: 0 reports level 1 and 1 reports level 0. Another value
// is logged and reaches no notifier.
TEST_F(GpioTest, InterruptArgumentsMapToLineLevels) {
  auto gpio = frontEnd(tarnik);
  Received received;
  gpio->setGpioNotifier(recorder(received));
  platform::log::Capture capture;
  interrupt(capture, 0);
  interrupt(capture, 1);
  interrupt(capture, 2);
  EXPECT_EQ(received.levels, (std::vector<int>{1, 0}));
  EXPECT_TRUE(capture.contains("#gpio,Unrecognized messageArg,2"));
  EXPECT_TRUE(capture.contains("#gpio,notifyDevice,int,sending,1,"));

  // Clearing the notifier is allowed. Later interrupts are still handled and logged, but the
  // recorder gets nothing more.
  gpio->setGpioNotifier(nullptr);
  EXPECT_TRUE(capture.contains("#gpio,setGpioNotifier,int,isNull,1"));
  interrupt(capture, 0);
  EXPECT_TRUE(capture.contains("#gpio,notifyDevice,int,no callback,1,"));
  EXPECT_EQ(received.levelCount(), 2u);

  gpio.reset();
  // The back end outlives its front end and stays subscribed, so an interrupt with nobody
  // registered must end in a log line and not in a call on a destroyed object.
  interrupt(capture, 1);
  EXPECT_TRUE(capture.contains("#gpio,pGpioObject null,1"));
}

// The latest front end takes the registration. A destructor may clear it only while it is still
// its own, or destroying the older one would cut off the newer.
TEST_F(GpioTest, DestroyingAnOlderFrontEndLeavesTheNewerRegistered) {
  auto older = frontEnd(tarnik);
  auto newer = frontEnd(tarnik);
  Received olderSeen, newerSeen;
  older->setGpioNotifier(recorder(olderSeen));
  newer->setGpioNotifier(recorder(newerSeen));
  platform::log::Capture capture;
  older.reset();
  interrupt(capture, 0);
  EXPECT_EQ(newerSeen.levels, std::vector<int>{1});
  EXPECT_TRUE(olderSeen.levels.empty());
  // Destroying the older one must not clear the registration; destroying the newer one, which
  // holds it, must.
  EXPECT_FALSE(capture.contains("#gpio,set frontend,isNull,1"));
  newer.reset();
  EXPECT_TRUE(capture.contains("#gpio,set frontend,isNull,1"));
}

// The driver stamps the toggle in absolute ticks, while the result is in continuous nanoseconds.
// The sleep sets the two clocks apart, so a missing conversion would show.
TEST_F(GpioTest, StrobeStampsTheToggleOnTheContinuousClock) {
  clock->sleep(5'000'000'000);  // continuous runs 5 s ahead of absolute
  Received received;
  auto gpio = frontEnd(tarnik, &received);
  platform::log::Capture capture;
  const GnssHal::TimeMarkStrobeResult result = gpio->pulseTimeMarkStrobe();
  ASSERT_TRUE(result.valid);
  EXPECT_EQ(result.beforeContNs, 100'000u + 5'000'000'000u);  // 2400 ticks at 125/3
  // 2424 ticks at 125/3 ns are 101,000 ns, and the 5 s offset is added as for the first stamp.
  EXPECT_EQ(result.afterContNs, 101'000u + 5'000'000'000u);
  ASSERT_EQ(received.marks.size(), 1u);
  // The notifier gets the driver's raw ticks, without the conversion or the offset.
  EXPECT_EQ(received.marks[0].beforeAbsTicks, 2400u);
  EXPECT_EQ(received.marks[0].afterAbsTicks, 2424u);
  EXPECT_TRUE(capture.contains("widthNs,1000,"));
  // The strobe's own connection is closed again; the back end's stays.
  EXPECT_EQ(driver->opened, 2);
  EXPECT_EQ(driver->closed, 1);

  auto withoutNotifier = frontEnd(tarnik);
  EXPECT_TRUE(withoutNotifier->pulseTimeMarkStrobe().valid);
}

// Three ways to fail: too few stamps, an error code, and no connection. Each must give an invalid
// result.
TEST_F(GpioTest, StrobeFailuresGiveTheEmptyResult) {
  auto gpio = frontEnd(tarnik);
  platform::log::Capture capture;
  // The call succeeds with code 0, yet one stamp instead of two is a failure. The log line
  // therefore shows Result 00000000.
  driver->toggleOutputs = {2400};
  GnssHal::TimeMarkStrobeResult result = gpio->pulseTimeMarkStrobe();
  EXPECT_FALSE(result.valid);
  EXPECT_EQ(result.beforeContNs, 0u);
  EXPECT_TRUE(capture.contains("#gpio,#tt,TogglePIN,failed,Result,00000000"));
  driver->toggleOutputs = {1, 2};
  // Both stamps are present this time, so the code alone causes the failure. It is negative as
  // int32_t and is logged as unsigned hexadecimal.
  driver->toggleCode = static_cast<int32_t>(0xe00002eb);
  EXPECT_FALSE(gpio->pulseTimeMarkStrobe().valid);
  EXPECT_TRUE(capture.contains("#gpio,#tt,TogglePIN,failed,Result,e00002eb"));
  // Each failed toggle still closed the connection it had opened, so failures leak none.
  EXPECT_EQ(driver->closed, 2);
  // The back end is already connected, so this affects only the strobe's own new connection.
  driver->failure = GpioDriver::ConnectFailure::kNoService;
  EXPECT_FALSE(gpio->pulseTimeMarkStrobe().valid);
  EXPECT_TRUE(capture.contains("#gpio,#tt,GPSControlConnect failed"));
}

// Each connection stage that fails has its own log line, followed by a common failure line. The
// object stays usable, and its operations fail with a log line only.
TEST_F(GpioTest, UnconnectedBackEndOnlyLogs) {
  struct Case {
    GpioDriver::ConnectFailure failure;
    const char* line;
  };
  const std::vector<Case> cases = {
      {GpioDriver::ConnectFailure::kMainPort, "#gpio,DrvMainPort failed,-7"},
      {GpioDriver::ConnectFailure::kServiceMatching, "#gpio,DrvServiceMatching failed,"},
      {GpioDriver::ConnectFailure::kMatchingServices, "#gpio,DrvServiceGetMatchingServices failed,-7"},
      {GpioDriver::ConnectFailure::kNoService, "#gpio,No fServiceObject"},
      {GpioDriver::ConnectFailure::kOpen, "#gpio,DrvServiceOpen failed,-7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A separate driver, because the fixture's back end has already connected through the other
    // one.
    auto missing = std::make_shared<FakeGpioDriver>();
    missing->failure = c.failure;
    missing->failureCode = -7;
    platform::log::Capture capture;
    GpioBackend unconnected(missing);
    EXPECT_FALSE(unconnected.isConnected());
    EXPECT_TRUE(capture.contains(c.line));
    EXPECT_TRUE(capture.contains("#gpio,controlConnect,failure"));
    // Without a connection, no subscription is attempted.
    EXPECT_TRUE(missing->handler == nullptr);
    GpioEmbedded gpio(nullptr, &unconnected, &tarnik.platform());
    gpio.setResetHigh();
    EXPECT_TRUE(capture.contains("#gpio,setGpioState failed,selector,1,input,1"));
    EXPECT_FALSE(gpio.pulseTimeMarkStrobe().valid);
    // Neither the line write nor the strobe got as far as a driver call.
    EXPECT_TRUE(missing->calls.empty());
  }
}

// Losing interrupts is not a connection failure: the problem is logged, but the back end still
// reports success and counts as connected.
TEST_F(GpioTest, SubscriptionFailuresLeaveTheBackEndWithoutInterrupts) {
  struct Case {
    GpioDriver::Subscription subscription;
    const char* line;
  };
  const std::vector<Case> cases = {
      {{GpioDriver::SubscribeFailure::kNoNotificationPort, 0}, "#gpio,failed to create notification port"},
      {{GpioDriver::SubscribeFailure::kRegister, 12}, "#gpio,failed to register interest in notification,12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto failing = std::make_shared<FakeGpioDriver>();
    failing->subscription = c.subscription;
    platform::log::Capture capture;
    GpioBackend back(failing);
    EXPECT_TRUE(back.isConnected());
    EXPECT_TRUE(capture.contains(c.line));
    EXPECT_TRUE(capture.contains("#gpio,controlConnect,success"));
  }
}

// The process-wide back end is one object, so both calls return the same address. Where no driver
// exists it is still created, just unconnected.
TEST(GpioProcessBackEnd, HasNoDriverOnThisSystem) {
  GpioBackend& backend = GpioBackend::instance();
  EXPECT_EQ(&backend, &GpioBackend::instance());
  EXPECT_FALSE(backend.isConnected());
}

}  // namespace
