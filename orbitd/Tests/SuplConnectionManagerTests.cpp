// The SUPL connection manager against real TLS servers on loopback, with
// certificates made at test time.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/OrbitdConnectionManager.h"
#include "orbitd/Tests/HalSettings.h"
#include "orbitd/Tests/TlsTestServer.h"
#include "platform/log/Log.h"

namespace {

using Status = gnss::Emergency::Supl::Status;
using namespace std::chrono_literals;

// Fed to the manager by the account callback. SecretsAndPeersStayOutOfTheLog searches the log for
// exactly this text, so it must be a string that no ordinary message could contain.
constexpr const char* kAccountId = "acct-5c1b7e0f-secret";

// Turns on private data in the log for one scope, to prove what is never
// logged at all.
class ScopedPrivateLog {
 public:
  // Saves the setting before changing it, so that the destructor can put it back and later tests
  // don't run with private data in their logs.
  ScopedPrivateLog() : fWas(platform::log::privateDataEnabled()) { platform::log::setPrivateDataEnabled(true); }
  ~ScopedPrivateLog() { platform::log::setPrivateDataEnabled(fWas); }

 private:
  bool fWas;
};

// Fixture that plays the manager's surroundings: the LTE state, the anchor certificate, the
// account and the status listener. A test changes `lte` or `anchor` and then calls make() and
// connect(). In the results checked below, -2 is success, -3 a failed or missing connection, -4
// bad arguments and -5 a failure to establish trust.
class SuplTest : public testing::Test {
 protected:
  // The callbacks hold `this` and look at the fixture's members when they are called, not when the
  // manager is made. The manager also gets a pointer into `settings`, so it must be gone before
  // the fixture is. The tests ensure this by keeping it in a local variable.
  std::unique_ptr<OrbitdConnectionManager> make() {
    auto manager = std::make_unique<OrbitdConnectionManager>(
        [this] {
          ++lteQueries;
          return lte;
        },
        [this](std::vector<uint8_t>& out) { out = anchor; },
        [this](Status s) {
          // ConcurrentReadsWritesAndCloseAreSerialised calls the manager from several threads, so
          // statuses can arrive on any of them. The query counters have no lock, as the tests call
          // connect() from the test's own thread.
          std::lock_guard<std::mutex> lock(mutex);
          statuses.push_back(s);
        },
        [this](std::string& out) {
          ++accountQueries;
          out = kAccountId;
        },
        &settings.preferences());
    return manager;
  }
  // Empties the list as it returns it, so each check covers the statuses since the previous call.
  // Tests also call it just to drop the statuses of their setup.
  std::vector<Status> takeStatuses() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(statuses, {});
  }
  // Reads until `size` bytes came, an error, or a generous deadline.
  static std::vector<uint8_t> readAtLeast(OrbitdConnectionManager& manager, size_t size, int32_t* lastResult) {
    std::vector<uint8_t> received;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (received.size() < size && std::chrono::steady_clock::now() < deadline) {
      std::vector<uint8_t> chunk;
      const int32_t result = manager.read(chunk);
      if (lastResult) *lastResult = result;
      if (result < 0) break;
      if (result == 0) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      received.insert(received.end(), chunk.begin(), chunk.end());
    }
    return received;
  }

  HalSettings settings{31};
  // Members are initialised in this order: `serverCertificate` is signed by `ca`, and `anchor` is
  // a copy of its encoding. Moving `ca` below them would use a null pointer.
  std::shared_ptr<TestCertificate> ca = TestCertificate::authority("SUPL Test Root");
  std::shared_ptr<TestCertificate> serverCertificate =
      TestCertificate::server(*ca, {"localhost"}, {"127.0.0.1"});
  std::vector<uint8_t> anchor = ca->der();
  bool lte = false;
  int lteQueries = 0;
  int accountQueries = 0;
  std::mutex mutex;
  std::vector<Status> statuses;
};

TEST_F(SuplTest, BadInputsAreRefused) {
  auto manager = make();
  platform::log::Capture capture;
  EXPECT_EQ(manager->connect("", 7275), -4);
  EXPECT_EQ(manager->connect("127.0.0.1", 0), -4);
  // 70000 is above 65535, the highest port. Cut to 16 bits it would turn into the valid port 4464,
  // so the check has to come before any narrowing.
  EXPECT_EQ(manager->connect("127.0.0.1", 70000), -4);
  // Bad arguments are not just returned as -4: each of the three calls also gives one status and
  // one log line.
  EXPECT_EQ(takeStatuses(), std::vector<Status>(3, Status::kConnInputErr));
  EXPECT_EQ(capture.count("#supl,connect,bad inputs,serverName,"), 3u);
}

// Goes through a whole session, once by address and once by name, and with LTE off and then on.
// The certificate names both hosts, so both must pass the name check.
TEST_F(SuplTest, TheRightAnchorConnectsAndEchoes) {
  TlsTestServer server(TlsTestServer::Mode::kEcho, serverCertificate);
  // The server thread handles one client at a time, so the close() at the end of a pass is what
  // lets the next pass be served.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    lte = std::string(host) == "localhost";
    auto manager = make();
    platform::log::Capture capture;
    ASSERT_EQ(manager->connect(host, server.port()), -2);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_EQ(takeStatuses(), std::vector<Status>{Status::kConnSuccess});
    EXPECT_TRUE(capture.contains("#supl,connect,success"));
    EXPECT_TRUE(capture.contains(lte ? "#supl,connect,using LTE,service type set to Emergency"
                                     : "#supl,connect,not using LTE,service type set to EmergencyLocation"));
    EXPECT_GE(manager->socketFd(), 0);

    const std::vector<uint8_t> pdu = {0x00, 0x2a, 0x02, 0x00, 0x00, 0xff};
    EXPECT_EQ(manager->write(pdu), 6);
    int32_t last = 0;
    // TLS may hand the echo over in pieces, so it is collected until all six bytes are there.
    EXPECT_EQ(readAtLeast(*manager, pdu.size(), &last), pdu);
    EXPECT_TRUE(capture.contains("#supl,writeHelper,retVal,6"));
    EXPECT_TRUE(takeStatuses().empty());

    EXPECT_EQ(manager->close(), -2);
    // The second close() finds nothing open: it returns -3 and reports kConnCloseFailed, where the
    // first reported kConnClose.
    EXPECT_EQ(manager->close(), -3);
    EXPECT_EQ(takeStatuses(), (std::vector<Status>{Status::kConnClose, Status::kConnCloseFailed}));
    EXPECT_TRUE(capture.contains("#supl,close,not_open"));
    EXPECT_FALSE(manager->isConnected());
  }
  // Two passes with one connect() each give two queries, so the LTE state and the account are
  // asked for once per connection.
  EXPECT_EQ(lteQueries, 2);
  EXPECT_EQ(accountQueries, 2);
}

TEST_F(SuplTest, SecondConnectKeepsTheOpenConnection) {
  TlsTestServer server(TlsTestServer::Mode::kEcho, serverCertificate);
  auto manager = make();
  ASSERT_EQ(manager->connect("127.0.0.1", server.port()), -2);
  takeStatuses();
  platform::log::Capture capture;
  // Refused with -3, as for a connection failure, but the status is kConnInputErr and not
  // kConnSocketErr. The echo below shows that the first session survived the refused call.
  EXPECT_EQ(manager->connect("127.0.0.1", server.port()), -3);
  EXPECT_EQ(takeStatuses(), std::vector<Status>{Status::kConnInputErr});
  EXPECT_TRUE(capture.contains("#supl,connect,connection still open to serverName,"));
  EXPECT_EQ(manager->write({7, 7}), 2);
  EXPECT_EQ(readAtLeast(*manager, 2, nullptr), (std::vector<uint8_t>{7, 7}));
}

// The one anchor may be the root, an intermediate or the server's own
// certificate, as long as the chain the server sends leads to it.
TEST_F(SuplTest, AnchorsAnywhereInTheServersChainAreAccepted) {
  auto intermediate = TestCertificate::intermediate(*ca, "SUPL Test Intermediate");
  auto leaf = TestCertificate::server(*intermediate, {"localhost"}, {"127.0.0.1"});
  const std::vector<std::pair<const char*, std::shared_ptr<TestCertificate>>> cases = {
      {"root", ca}, {"intermediate", intermediate}, {"leaf", leaf}};
  // The server sends the leaf and the intermediate but not the root. With the root as anchor the
  // chain ends one step above what was sent; with the other two the anchor is itself among the
  // certificates sent.
  TlsTestServer server(TlsTestServer::Mode::kEcho, leaf, {intermediate});
  for (const auto& [name, anchorCertificate] : cases) {
    SCOPED_TRACE(name);
    anchor = anchorCertificate->der();
    auto manager = make();
    ASSERT_EQ(manager->connect("localhost", server.port()), -2);
    EXPECT_EQ(takeStatuses(), std::vector<Status>{Status::kConnSuccess});
    EXPECT_EQ(manager->write({4, 2}), 2);
    EXPECT_EQ(readAtLeast(*manager, 2, nullptr), (std::vector<uint8_t>{4, 2}));
    EXPECT_EQ(manager->close(), -2);
    // Drops the kConnClose of this pass, which would otherwise be in front of the kConnSuccess
    // that the next pass expects to find alone.
    takeStatuses();
  }
}

// Each case breaks one thing: the issuer, the anchor, the chain, the dates or the name. The TCP
// connection succeeds in all of them, so the failure has to come from checking the certificate.
TEST_F(SuplTest, ServersTheAnchorDoesNotVouchForAreRefused) {
  // `chain` is what the server sends besides its own certificate. Its default lets most cases
  // leave it out.
  struct Case {
    const char* name;
    std::shared_ptr<TestCertificate> certificate;
    std::vector<uint8_t> anchor;
    const char* host;
    std::vector<std::shared_ptr<TestCertificate>> chain = {};
  };
  auto otherCa = TestCertificate::authority("Another Root");
  auto intermediate = TestCertificate::intermediate(*ca, "SUPL Test Intermediate");
  auto otherIntermediate = TestCertificate::intermediate(*ca, "Another Intermediate");
  // Used with two anchors below: being the anchor itself must not excuse a certificate from the
  // date check. `otherName` makes the same point for the name check.
  auto expired = TestCertificate::server(*ca, {"localhost"}, {"127.0.0.1"}, true);
  auto otherName = TestCertificate::server(*ca, {"supl.other.example"}, {});
  const std::vector<Case> cases = {
      {"another authority", TestCertificate::server(*otherCa, {"localhost"}, {"127.0.0.1"}), anchor, "127.0.0.1"},
      {"another server's certificate as anchor", serverCertificate,
       TestCertificate::server(*ca, {"localhost"}, {"127.0.0.1"})->der(), "127.0.0.1"},
      {"a sibling intermediate as anchor", TestCertificate::server(*intermediate, {"localhost"}, {"127.0.0.1"}),
       otherIntermediate->der(), "127.0.0.1", {intermediate}},
      {"root anchor, intermediate not sent", TestCertificate::server(*intermediate, {"localhost"}, {"127.0.0.1"}),
       anchor, "127.0.0.1"},
      {"expired, root as anchor", expired, anchor, "127.0.0.1"},
      {"expired, itself as anchor", expired, expired->der(), "127.0.0.1"},
      {"itself as anchor, for another name", otherName, otherName->der(), "127.0.0.1"},
      {"certificate for another name", TestCertificate::server(*ca, {"supl.other.example"}, {}), anchor,
       "127.0.0.1"},
      {"certificate for another address", TestCertificate::server(*ca, {}, {"127.0.0.2"}), anchor, "127.0.0.1"},
      {"name not in an address-only certificate", TestCertificate::server(*ca, {}, {"127.0.0.1"}), anchor,
       "localhost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsTestServer server(TlsTestServer::Mode::kEcho, c.certificate, c.chain);
    anchor = c.anchor;
    auto manager = make();
    platform::log::Capture capture;
    // -5 sets failed trust apart from the -3 of a server that can't be reached or breaks off the
    // handshake. The status is kConnSocketErr for both.
    EXPECT_EQ(manager->connect(c.host, server.port()), -5);
    EXPECT_EQ(takeStatuses(), std::vector<Status>{Status::kConnSocketErr});
    EXPECT_TRUE(capture.contains("#supl: Invalid trust (EV) error: "));
    EXPECT_TRUE(capture.contains("#supl,connect,SSL failure"));
    EXPECT_FALSE(manager->isConnected());
    // The server counts a client before it starts the handshake, so the count is already there
    // when connect() returns. Exactly one means that the refused connection was not tried again.
    EXPECT_EQ(server.accepted(), 1);
    std::vector<uint8_t> out;
    // A refused server must not leave a half-open session behind: reading and writing fail just as
    // they do before any connect().
    EXPECT_EQ(manager->read(out), -3);
    EXPECT_EQ(manager->write({1}), -3);
    takeStatuses();
  }
}

TEST_F(SuplTest, AnchorThatIsNoCertificateConnectsNowhere) {
  TlsTestServer server(TlsTestServer::Mode::kEcho, serverCertificate);
  platform::log::Capture capture;
  // One anchor is empty and one is three bytes long; neither can be parsed as a certificate.
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x30, 0x03, 0x01}}) {
    anchor = bytes;
    auto manager = make();
    EXPECT_EQ(manager->connect("127.0.0.1", server.port()), -5);
    EXPECT_EQ(takeStatuses(), std::vector<Status>{Status::kConnSocketErr});
  }
  EXPECT_EQ(capture.count("#supl unable to read SUPL certificate data"), 2u);
  // The anchor has to be found unusable before the server is contacted. Compare the test above,
  // where the server counts one client per case.
  EXPECT_EQ(server.accepted(), 0);
}

TEST_F(SuplTest, UnreachableServersFail) {
  auto manager = make();
  // Limits how long the test can take where the refusal or the failed name lookup is slow to come.
  manager->setConnectDeadlineForTesting(3s);
  platform::log::Capture capture;
  EXPECT_EQ(manager->connect("127.0.0.1", closedLoopbackPort()), -3);
  EXPECT_EQ(takeStatuses(), std::vector<Status>{Status::kConnSocketErr});
  EXPECT_TRUE(capture.contains("#supl,read stream in bad state streamStatus,7"));
  EXPECT_TRUE(capture.contains("#supl,err,domain,POSIX,streamErrCode," + std::to_string(ECONNREFUSED)));
  // The top-level name `invalid` is reserved and does not resolve, so this fails in the name
  // lookup, before there is any address to connect to.
  EXPECT_EQ(manager->connect("no-such-host.invalid", 7275), -3);
  EXPECT_EQ(takeStatuses(), std::vector<Status>{Status::kConnSocketErr});
  EXPECT_FALSE(manager->isConnected());
}

TEST_F(SuplTest, ServerThatNeverShakesHandsFailsAtTheDeadline) {
  TlsTestServer server(TlsTestServer::Mode::kNoHandshake, serverCertificate);
  auto manager = make();
  // The server accepts the TCP connection and reads what the client sends, but never answers. The
  // deadline must therefore cover the TLS handshake too, not just the TCP connect.
  manager->setConnectDeadlineForTesting(300ms);
  platform::log::Capture capture;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(manager->connect("127.0.0.1", server.port()), -3);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The lower limit shows that connect() really waited and did not fail early for another reason.
  // The upper one is wide, so that a slow machine does not fail the test.
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 5s);
  EXPECT_EQ(takeStatuses(), std::vector<Status>{Status::kConnSocketErr});
  EXPECT_TRUE(capture.contains("#supl,connect,timeout waiting for connection"));
  EXPECT_TRUE(capture.contains("#supl,read stream in bad state streamStatus,1"));
}

// A peer that goes away in the handshake is reported as what it did, not
// with whatever errno an earlier call left.
TEST_F(SuplTest, PeerThatLeavesInTheHandshakeIsReportedAsSuch) {
  // Both peers read the client's first bytes and then leave, one with an orderly end of the stream
  // and one with a reset. Both are logged with the code ECONNRESET, so the domain and the
  // description are what tell them apart.
  const std::vector<std::pair<TlsTestServer::Mode, std::string>> cases = {
      {TlsTestServer::Mode::kCloseInHandshake,
       "#supl,err,domain,TLS,streamErrCode," + std::to_string(ECONNRESET) +
           ",streamErrDescription,the server closed the connection during the handshake"},
      {TlsTestServer::Mode::kResetInHandshake,
       "#supl,err,domain,POSIX,streamErrCode," + std::to_string(ECONNRESET) + ",streamErrDescription," +
           std::strerror(ECONNRESET)},
  };
  for (const auto& [mode, line] : cases) {
    SCOPED_TRACE(line);
    TlsTestServer server(mode, serverCertificate);
    auto manager = make();
    platform::log::Capture capture;
    EXPECT_EQ(manager->connect("127.0.0.1", server.port()), -3);
    EXPECT_EQ(takeStatuses(), std::vector<Status>{Status::kConnSocketErr});
    EXPECT_TRUE(capture.contains(line));
    // EAGAIN is what a socket call that would have to wait leaves in errno. Its text here would
    // mean that a stale value was reported as the cause.
    EXPECT_FALSE(capture.contains(std::strerror(EAGAIN)));
  }
}

TEST_F(SuplTest, EndOfStreamReadsAsAnError) {
  TlsTestServer server(TlsTestServer::Mode::kSendAndClose, serverCertificate);
  auto manager = make();
  ASSERT_EQ(manager->connect("127.0.0.1", server.port()), -2);
  takeStatuses();
  int32_t last = 0;
  const std::vector<uint8_t> hello = readAtLeast(*manager, 5, &last);
  EXPECT_EQ(std::string(hello.begin(), hello.end()), "hello");
  // The five bytes are already taken, so this keeps reading until the end of the stream gives -3.
  // That is the first of the two kReadSocketErr checked below; the direct read() gives the second.
  readAtLeast(*manager, 1, &last);
  EXPECT_EQ(last, -3);
  std::vector<uint8_t> out = {9};
  EXPECT_EQ(manager->read(out), -3);
  // A failed read must leave the caller's buffer as it was.
  EXPECT_EQ(out, std::vector<uint8_t>{9});
  EXPECT_EQ(takeStatuses(), std::vector<Status>(2, Status::kReadSocketErr));
  // The end of the stream does not close the manager's side: the connection still counts as open,
  // so close() succeeds.
  EXPECT_EQ(manager->close(), -2);
}

TEST_F(SuplTest, OperationsWithoutAConnection) {
  auto manager = make();
  platform::log::Capture capture;
  std::vector<uint8_t> out;
  EXPECT_EQ(manager->read(out), -3);
  EXPECT_EQ(manager->write({1, 2}), -3);
  // Gives -4 and not -3 although nothing is open, so an empty buffer is refused before the
  // connection is looked at.
  EXPECT_EQ(manager->write({}), -4);
  EXPECT_EQ(manager->socketFd(), -3);
  EXPECT_EQ(takeStatuses(), (std::vector<Status>{Status::kReadSocketErr, Status::kWriteSocketErr,
                                                 Status::kWriteInputErr, Status::kGetFdSocketErr}));
  EXPECT_EQ(capture.count("#supl connection not open"), 2u);
  EXPECT_TRUE(capture.contains("#supl,writeHelper,not open"));
  EXPECT_TRUE(capture.contains("#supl,writeHelper,bad_inputs,nullBuf,"));
}

TEST_F(SuplTest, ReadWithNothingAvailableReturnsAtOnce) {
  TlsTestServer server(TlsTestServer::Mode::kEcho, serverCertificate);
  auto manager = make();
  ASSERT_EQ(manager->connect("127.0.0.1", server.port()), -2);
  takeStatuses();
  // Let the server's post-handshake messages arrive and be consumed.
  std::vector<uint8_t> out = {5};
  // A TLS 1.3 server may send session tickets after the handshake. They make the socket readable
  // without carrying application data, so a read that meets them must return 0 or more and not an
  // error.
  for (int i = 0; i < 20; ++i) EXPECT_GE(manager->read(out), 0);
  EXPECT_EQ(manager->read(out), 0);
  // The buffer still holds its first value after 21 reads: a read with no data does not clear it.
  EXPECT_EQ(out, std::vector<uint8_t>{5});
  EXPECT_TRUE(takeStatuses().empty());
}

TEST_F(SuplTest, SecretsAndPeersStayOutOfTheLog) {
  TlsTestServer server(TlsTestServer::Mode::kEcho, serverCertificate);
  auto manager = make();
  {
    // Ends with this block, so the messages written once private data is on go to a capture of
    // their own.
    platform::log::Capture capture;
    ASSERT_EQ(manager->connect("localhost", server.port()), -2);
    EXPECT_EQ(manager->write({0xde, 0xad, 0xbe, 0xef}), 4);
    readAtLeast(*manager, 4, nullptr);
    for (const std::string& message : capture.messages()) {
      EXPECT_EQ(message.find("localhost"), std::string::npos) << message;
      EXPECT_EQ(message.find("deadbeef"), std::string::npos) << message;
    }
  }
  // Frees the server for the second connection, as it serves one client at a time. It also lets
  // the same manager connect again, which it refuses while a connection is open.
  manager->close();
  ScopedPrivateLog privateData;
  platform::log::Capture capture;
  ASSERT_EQ(manager->connect("localhost", server.port()), -2);
  EXPECT_EQ(manager->write({0xde, 0xad, 0xbe, 0xef}), 4);
  // Shows that private data really is in the log now. Without this the search for the account
  // below could pass merely because private logging was still off.
  EXPECT_TRUE(capture.contains("deadbeef,Out"));
  for (const std::string& message : capture.messages()) {
    EXPECT_EQ(message.find(kAccountId), std::string::npos) << message;
  }
}

TEST_F(SuplTest, ConcurrentReadsWritesAndCloseAreSerialised) {
  TlsTestServer server(TlsTestServer::Mode::kEcho, serverCertificate);
  auto manager = make();
  ASSERT_EQ(manager->connect("127.0.0.1", server.port()), -2);
  std::atomic<bool> stop{false};
  // While close() runs on another thread, a call may find the connection open or gone. A count of
  // bytes, 0 and -3 are therefore all fine, and any other result is counted as invalid.
  auto valid = [](int32_t r) { return r >= 0 || r == -3; };
  std::atomic<int> invalid{0};
  std::thread reader([&] {
    while (!stop) {
      std::vector<uint8_t> out;
      if (!valid(manager->read(out))) ++invalid;
    }
  });
  std::thread writer([&] {
    for (int i = 0; i < 200 && !stop; ++i) {
      if (!valid(manager->write({1, 2, 3, 4}))) ++invalid;
    }
  });
  // Lets both threads work on the open connection first; the shorter sleep after close() has the
  // reader go on against the closed one.
  std::this_thread::sleep_for(50ms);
  const int32_t closed = manager->close();
  std::this_thread::sleep_for(20ms);
  // Must come before the joins, as the reader has no other way to end.
  stop = true;
  reader.join();
  writer.join();
  EXPECT_EQ(closed, -2);
  EXPECT_EQ(invalid, 0);
  EXPECT_FALSE(manager->isConnected());
}

TEST_F(SuplTest, DestructionClosesWithoutAStatus) {
  TlsTestServer server(TlsTestServer::Mode::kEcho, serverCertificate);
  auto manager = make();
  ASSERT_EQ(manager->connect("127.0.0.1", server.port()), -2);
  takeStatuses();
  // The destructor ends the connection silently, whereas an explicit close() reports kConnClose.
  manager.reset();
  EXPECT_TRUE(takeStatuses().empty());
}

TEST(SuplPduLog, ChunksOfFiveHundredHexCharacters) {
  ScopedPrivateLog privateData;
  platform::log::Capture capture;
  // 1001 bytes make 2002 hex characters: four chunks of 500, which is 250 bytes each, and a fifth
  // with the two characters of the last byte.
  std::vector<uint8_t> pdu(1001, 0xab);
  logSuplPdu(pdu.data(), pdu.size(), true);
  const std::vector<std::string> messages = capture.messages();
  ASSERT_EQ(messages.size(), 5u);
  const std::string full(500, 'b');
  std::string chunk;
  for (int i = 0; i < 250; ++i) chunk += "ab";
  EXPECT_EQ(messages[0], "#supl,#pdu,1,of,5," + chunk + ",In");
  EXPECT_EQ(messages[3], "#supl,#pdu,4,of,5," + chunk + ",In");
  EXPECT_EQ(messages[4], "#supl,#pdu,5,of,5,ab,In");
  capture.clear();
  // The zero in front of `f` must be kept: the bytes give `0fa0`, not `fa0`. The last argument of
  // logSuplPdu selects the ending, `In` for true and `Out` for false.
  const uint8_t one[2] = {0x0f, 0xa0};
  logSuplPdu(one, 2, false);
  logSuplPdu(nullptr, 0, false);
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"#supl,#pdu,1,of,1,0fa0,Out", "#supl,PDU is empty"}));
}

}  // namespace
