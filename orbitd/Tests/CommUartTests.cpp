// The serial transport against a real pseudo-terminal pair.

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/HAL/Implementation/GnssHalCommUart.h"
#include "orbitd/Sources/HAL/Implementation/SerialLineSpeed.h"
#include "orbitd/Tests/HalSettings.h"
#include "platform/log/Log.h"

namespace {

using GnssHal::CommUart;
using namespace std::chrono_literals;

// A pseudo-terminal: the transport opens the terminal side by its path, the
// test plays the chip on the controlling side.
class Pty {
 public:
  // The terminal side is closed at once because the transport opens it again by its path. When
  // openpty fails, the path stays empty.
  Pty() {
    int terminal = -1;
    char name[128] = {};
    if (::openpty(&fMaster, &terminal, name, nullptr, nullptr) == 0) {
      fPath = name;
      ::close(terminal);
    }
  }
  ~Pty() { closeMaster(); }
  // A copy would close the same descriptor a second time.
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& path() const { return fPath; }
  int master() const { return fMaster; }
  // Hangs up on the terminal side. Resetting the descriptor lets a test call this early without
  // the destructor closing it again.
  void closeMaster() {
    if (fMaster >= 0) ::close(fMaster);
    fMaster = -1;
  }
  // A failed assertion leaves just this function, not the calling test.
  void send(const std::string& bytes) const {
    ASSERT_EQ(::write(fMaster, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // One read may return fewer bytes than asked for, so it loops and blocks until all have come. On
  // an error or end of file it returns the shorter string, and the caller's comparison then fails.
  std::string receive(size_t size) const {
    std::string out(size, '\0');
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::read(fMaster, out.data() + done, size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    out.resize(done);
    return out;
  }

 private:
  int fMaster = -1;
  std::string fPath;
};

// Records RTS requests and answers with a set error.
class FakeRts : public GnssHal::SerialRtsControl {
 public:
  // The request is recorded even when it is answered with an error, so tests can check failed
  // requests too.
  int setRts(int fd, bool asserted) override {
    lastFd = fd;
    lastAsserted = asserted;
    ++calls;
    return error;
  }
  int error = 0;
  int calls = 0;
  // Differs from the -1 of a closed port, so a call with a closed port's descriptor can be told
  // from no call.
  int lastFd = -2;
  // Empty until the first call, and an empty optional equals neither true nor false.
  std::optional<bool> lastAsserted;
};

class CommUartTest : public testing::Test {
 protected:
  // Ten tenths give reads a timeout of one second; tests that wait for a timeout pass 1, which is
  // 100 ms.
  CommUart::Config config(uint8_t tenths = 10) const {
    CommUart::Config c;
    c.devicePath = pty.path();
    c.timeoutTenthsOfSeconds = tenths;
    return c;
  }
  // Without a control of its own a transport gets the shared fake, because a pseudo-terminal
  // refuses modem-line requests.
  std::unique_ptr<CommUart> make(CommUart::Config c, std::shared_ptr<GnssHal::SerialRtsControl> rts = nullptr) {
    if (!rts) rts = fakeRts;
    return std::make_unique<CommUart>(std::move(c), rts, &settings.platform(), &settings.preferences());
  }

  Pty pty;
  HalSettings settings{1};
  std::shared_ptr<FakeRts> fakeRts = std::make_shared<FakeRts>();
};

// A configured rate wins over the hardware, and an unknown one, 9 here, falls back to 115200. With
// no rate configured the hardware number decides, and on hardware 20 the BaudRate4M8 preference
// raises 2400000 to 4800000.
TEST_F(CommUartTest, LineSpeedsReadBackThroughTheDriver) {
  struct Case {
    std::optional<CommUart::BaudRate> baudRate;
    int32_t hardware;
    bool fast;
    unsigned long expected;
    // Whether the speed is expected to be set as a plain number, which the CUSTOMSPEED log line
    // shows.
    bool custom;
  };
  const std::vector<Case> cases = {
      {CommUart::kBaud9600, 1, false, 9600, false},
      {CommUart::kBaud921600, 1, false, 921600, true},
      {CommUart::kBaud115200, 1, false, 115200, false},
      {CommUart::kBaud1000000, 1, false, 1000000, true},
      {CommUart::kBaud2400000, 1, false, 2400000, true},
      {CommUart::kBaud3000000, 1, false, 3000000, true},
      {CommUart::kBaud3200000, 1, false, 3200000, true},
      {CommUart::kBaud4800000, 1, false, 4800000, true},
      {static_cast<CommUart::BaudRate>(9), 1, false, 115200, false},
      {std::nullopt, 20, true, 4800000, true},
      {std::nullopt, 20, false, 2400000, true},
      {std::nullopt, 39, false, 2400000, true},
      {std::nullopt, 1, false, 921600, true},
      {std::nullopt, 29, false, 921600, true},
      {std::nullopt, 13, false, 3200000, true},
      {std::nullopt, 40, false, 3200000, true},
      {std::nullopt, 3, false, 921600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hardware " << c.hardware << " baudRate "
                                    << (c.baudRate ? static_cast<int>(*c.baudRate) : -1));
    // Each case needs its own platform number, so the fixture's settings are not used. The
    // preference is set before the transport is built.
    HalSettings hardware(c.hardware);
    hardware.set("BaudRate4M8", c.fast);
    CommUart::Config cfg = config();
    cfg.baudRate = c.baudRate;
    platform::log::Capture capture;
    CommUart uart(cfg, fakeRts, &hardware.platform(), &hardware.preferences());
    ASSERT_TRUE(uart.open());
    unsigned long input = 0, output = 0;
    // Asks the terminal driver itself, so the check does not rest on what the transport logs.
    ASSERT_TRUE(GnssHal::serial::readLineSpeeds(uart.fd(), input, output));
    EXPECT_EQ(output, c.expected);
    EXPECT_EQ(input, c.expected);
    EXPECT_EQ(capture.count("#comm,configure,CUSTOMSPEED,"), c.custom ? 1u : 0u);
    // Hardware 3 still opens at 921600, but the log must say that this is the default for
    // unsupported hardware.
    EXPECT_EQ(capture.count("UnsupportedHardware,defaultRate,1,used"), c.hardware == 3 ? 1u : 0u);
    EXPECT_TRUE(capture.contains("baud," + std::to_string(c.expected)));
  }
}

TEST_F(CommUartTest, FlowControlFollowsTheConfiguration) {
  for (const bool flow : {true, false}) {
    SCOPED_TRACE(flow);
    CommUart::Config cfg = config();
    cfg.flowControl = flow;
    auto uart = make(cfg);
    ASSERT_TRUE(uart->open());
    struct termios attributes {};
    ASSERT_EQ(::tcgetattr(uart->fd(), &attributes), 0);
    EXPECT_EQ((attributes.c_cflag & CRTSCTS) != 0, flow);
    EXPECT_EQ(attributes.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // With VMIN 0 a read returns as soon as a byte is there, or with nothing after VTIME tenths of
    // a second. The configured 10 must arrive in VTIME unchanged.
    EXPECT_EQ(attributes.c_cc[VMIN], 0);
    EXPECT_EQ(attributes.c_cc[VTIME], 10);
  }
}

TEST_F(CommUartTest, SecondOpenKeepsTheConfiguration) {
  auto uart = make(config());
  ASSERT_TRUE(uart->open());
  // Capturing starts after the first open, so a configured line counted here could come from the
  // second open alone.
  platform::log::Capture capture;
  EXPECT_TRUE(uart->open());
  EXPECT_EQ(capture.count("#comm,configured"), 0u);
  EXPECT_TRUE(capture.contains("#comm,already open"));
}

// A timeout of 0 is refused while the port is being configured, when the device is already open,
// so open has to give the descriptor back. The transport stays good, unlike after a hang-up, and
// may try again.
TEST_F(CommUartTest, ConfigurationFailureClosesThePort) {
  platform::log::Capture capture;
  auto uart = make(config(0));
  EXPECT_FALSE(uart->open());
  EXPECT_TRUE(capture.contains("#comm,configure,timeoutTenthsOfSeconds is 0"));
  EXPECT_FALSE(uart->isOpen());
  EXPECT_EQ(uart->fd(), -1);
  EXPECT_TRUE(uart->isGood());
  // A later open configures again instead of reporting the port open.
  EXPECT_FALSE(uart->open());
  EXPECT_EQ(capture.count("#comm,configure,timeoutTenthsOfSeconds is 0"), 2u);
}

TEST_F(CommUartTest, MissingDeviceFailsToOpen) {
  platform::log::Capture capture;
  CommUart::Config cfg = config();
  cfg.devicePath = (settings.directory() / "no-such-tty").string();
  auto uart = make(cfg);
  EXPECT_FALSE(uart->open());
  EXPECT_FALSE(uart->isOpen());
  EXPECT_TRUE(capture.contains("#comm,open,errno," + std::to_string(ENOENT)));
}

// An empty device path selects dev/cu.gps below the system root, here a link to the
// pseudo-terminal.
TEST_F(CommUartTest, DefaultDeviceLivesUnderTheSystemRoot) {
  TempDirectory root;
  std::filesystem::create_directories(root / "dev");
  std::filesystem::create_symlink(pty.path(), root / "dev/cu.gps");
  const char* previous = ::getenv("LUMARO_ROOT");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = previous ? previous : "";
  ::setenv("LUMARO_ROOT", root.path().c_str(), 1);
  CommUart::Config cfg = config();
  cfg.devicePath.clear();
  auto uart = make(cfg);
  // Kept for later instead of asserted here: a failed assertion would return before the variable
  // is restored and leave the temporary root set for the tests that follow.
  const bool opened = uart->open();
  if (previous) {
    ::setenv("LUMARO_ROOT", saved.c_str(), 1);
  } else {
    ::unsetenv("LUMARO_ROOT");
  }
  ASSERT_TRUE(opened);
  // Receiving this byte proves that the linked terminal was opened and not some other device.
  pty.send("x");
  uint8_t byte = 0;
  EXPECT_EQ(uart->readTimeout(&byte, 1), 1);
  EXPECT_EQ(byte, 'x');
}

// Silence is no error: the read returns 0 and the transport stays good.
TEST_F(CommUartTest, TimedReadOnASilentPeerReturnsZeroAfterItsTimeout) {
  auto uart = make(config(1));
  ASSERT_TRUE(uart->open());
  uint8_t buffer[8];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(uart->readTimeout(buffer, sizeof buffer), 0);
  // The timeout is 100 ms; half of it is enough to show that the read waited, without depending on
  // exact timer steps.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  EXPECT_TRUE(uart->isGood());
  EXPECT_DOUBLE_EQ(uart->readTimeoutValue(), 10.0);
}

TEST_F(CommUartTest, ReadsAndWritesPassBytesBothWays) {
  CommUart::Config cfg = config();
  cfg.logData = true;
  auto uart = make(cfg);
  ASSERT_TRUE(uart->open());
  // 0x0A would arrive as two bytes if the terminal expanded line feeds, so the exact match also
  // shows that output is not processed.
  const std::vector<uint8_t> out = {0x0A, 0xFF, 0x10};
  EXPECT_TRUE(uart->writeComplete(out.data(), out.size()));
  EXPECT_EQ(pty.receive(3), std::string("\x0A\xFF\x10", 3));
  pty.send("hello");
  EXPECT_TRUE(uart->waitForDataAvailable());
  uint8_t in[16] = {};
  // Returns the 5 bytes at hand instead of waiting for 16. They carry no newline, so the terminal
  // must not be gathering whole lines.
  EXPECT_EQ(uart->readTimeout(in, sizeof in), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(in), 5), "hello");
}

// The pieces add up to 2 + 3 + 1 + 4 = 10 bytes. The pause of 250 ms is longer than the read
// timeout of 100 ms.
TEST_F(CommUartTest, CompleteReadAssemblesBytesWrittenInPieces) {
  auto uart = make(config(1));
  ASSERT_TRUE(uart->open());
  std::thread chip([this] {
    // The pause after "cde" outlasts the read timeout: a silent stretch
    // must not end the complete read.
    for (const char* piece : {"ab", "cde", "f", "ghij"}) {
      pty.send(piece);
      std::this_thread::sleep_for(std::string(piece) == "cde" ? 250ms : 20ms);
    }
  });
  uint8_t buffer[10] = {};
  // Must not be an assertion that returns: destroying the thread object before join would end the
  // process.
  EXPECT_TRUE(uart->readComplete(buffer, sizeof buffer));
  chip.join();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), "abcdefghij");
}

// A hang-up must be told apart from a silent peer, whose read returns 0. The port still counts as
// open, but the transport is no longer good and refuses reads and writes from then on.
TEST_F(CommUartTest, PeerHangUpFailsTheTransportForGood) {
  auto uart = make(config(1));
  ASSERT_TRUE(uart->open());
  pty.closeMaster();
  uint8_t buffer[4];
  EXPECT_EQ(uart->readTimeout(buffer, sizeof buffer), -1);
  EXPECT_FALSE(uart->isGood());
  EXPECT_TRUE(uart->isOpen());
  EXPECT_FALSE(uart->readComplete(buffer, sizeof buffer));
  EXPECT_EQ(uart->write(buffer, 1), -1);
  EXPECT_FALSE(uart->writeComplete(buffer, 1));
  // Reopening the same object does not make it healthy again.
  EXPECT_FALSE(uart->open());
}

TEST_F(CommUartTest, CloseFromAnotherThreadWakesTheWaitingReader) {
  auto uart = make(config());
  ASSERT_TRUE(uart->open());
  std::atomic<bool> waiting{false};
  platform::log::Capture capture;
  // The async policy forces a thread of its own; a deferred call would not start until get.
  auto waiter = std::async(std::launch::async, [&] {
    waiting = true;
    return uart->waitForDataAvailable();
  });
  while (!waiting) std::this_thread::yield();
  // The flag is set just before the call, so it cannot show that the wait has begun.
  std::this_thread::sleep_for(20ms);  // let the waiter reach its wait
  uart->close();
  ASSERT_EQ(waiter.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(waiter.get());
  EXPECT_TRUE(capture.contains("#comm,select,interrupted"));
  // A closed port answers at once instead of waiting.
  EXPECT_FALSE(uart->waitForDataAvailable());
  // Reopened, the port waits for data again instead of for the old wake-up.
  ASSERT_TRUE(uart->open());
  pty.send("z");
  EXPECT_TRUE(uart->waitForDataAvailable());
}

// Entering drops RTS and leaving raises it. The mode changes only when the request succeeds, so
// after the failed exit the transport still reports low power and a second exit can succeed.
TEST_F(CommUartTest, LowPowerModeDrivesRts) {
  auto uart = make(config());
  ASSERT_TRUE(uart->open());
  EXPECT_TRUE(uart->enterLowPowerMode());
  EXPECT_EQ(fakeRts->lastAsserted, false);
  EXPECT_EQ(fakeRts->lastFd, uart->fd());
  EXPECT_TRUE(uart->isInLowPowerMode());
  fakeRts->error = EIO;
  platform::log::Capture capture;
  EXPECT_FALSE(uart->exitLowPowerMode());
  EXPECT_TRUE(capture.contains("#comm,setRtsState,1,ioctl error,5"));
  EXPECT_TRUE(capture.contains("#comm,exitLowPowerMode,failure"));
  EXPECT_TRUE(uart->isInLowPowerMode());
  fakeRts->error = 0;
  EXPECT_TRUE(uart->exitLowPowerMode());
  EXPECT_EQ(fakeRts->lastAsserted, true);
  EXPECT_FALSE(uart->isInLowPowerMode());
}

TEST_F(CommUartTest, LowPowerOnAClosedPortFailsThroughTheLineRequest) {
  // Uses the real modem-line request, which fails with EBADF on the descriptor -1 of a closed
  // port; the fake would accept any descriptor.
  auto uart = make(config(), GnssHal::SerialRtsControl::system());
  platform::log::Capture capture;
  EXPECT_FALSE(uart->enterLowPowerMode());
  EXPECT_TRUE(capture.contains("#comm,setRtsState,0,ioctl error," + std::to_string(EBADF)));
  EXPECT_FALSE(uart->isInLowPowerMode());
}

TEST_F(CommUartTest, OperationsOfAClosedPortAndTheSerialOnlyAnswers) {
  auto uart = make(config());
  platform::log::Capture capture;
  uint8_t byte = 0;
  EXPECT_EQ(uart->readTimeout(&byte, 1), -1);
  EXPECT_EQ(uart->write(&byte, 1), -1);
  EXPECT_FALSE(uart->readFlush());
  EXPECT_FALSE(uart->readWriteFlush());
  EXPECT_FALSE(uart->waitForDataAvailable());
  uart->close();
  // The line gives the reason for the refusal: the transport is good but not open.
  EXPECT_TRUE(capture.contains("#comm,read,unavailable,good,1,open,0"));
  EXPECT_TRUE(capture.contains("#comm,readFlush,not open"));
  EXPECT_TRUE(capture.contains("#comm,close,not open"));
  EXPECT_FALSE(uart->deliversReadsByCallback());
  // A serial port is read by asking for bytes, so it refuses a read callback.
  EXPECT_FALSE(uart->setReadCallback([](const uint8_t*, size_t) {}));
  const GnssHal::TimeMarkStrobeResult strobe = uart->pulseTimeMarkStrobe();
  EXPECT_FALSE(strobe.valid);
  EXPECT_EQ(strobe.beforeContNs, 0u);
  EXPECT_EQ(strobe.afterContNs, 0u);
}

}  // namespace
