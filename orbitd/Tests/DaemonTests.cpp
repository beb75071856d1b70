// The real daemon in a temporary root, driven over its IPC socket by
// orbitctl, with the simulated engine.

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "orbitd/Tests/DaemonHarness.h"
#include "orbitd/Tests/OrbitdTestClient.h"

using nlohmann::json;
using proto::orbitd::Request;

namespace {

// Gives -1 both when no status was obtained and when a signal ended the process. WEXITSTATUS means
// something only after WIFEXITED, and a real exit status lies in 0 to 255, so -1 can't be mistaken
// for one: a check against 255 fails on a timeout and on a crash alike.
int exitCode(const std::optional<int>& status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// Keeps the order of the client's output, which is why tests may index the result or take its last
// element as the latest answer. Lines holding an indication or an event are skipped.
std::vector<json> responses(const std::vector<json>& lines) {
  std::vector<json> out;
  for (const auto& line : lines)
    if (line.contains("response")) out.push_back(line["response"]);
  return out;
}

// An indication without a type reads as "" and is left out. The results are copies, so they stay
// valid after the lines are gone.
std::vector<json> indications(const std::vector<json>& lines, const std::string& type) {
  std::vector<json> out;
  for (const auto& line : lines)
    if (line.contains("indication") && line["indication"].value("type", "") == type) out.push_back(line["indication"]);
  return out;
}

}  // namespace

// The last case pairs hardware 1, which the other tests see served, with the disabling setting,
// and so shows that the setting wins over the hardware. The other three are idle because of the
// hardware value alone.
TEST(DaemonTest, UnservedOrDisabledDeviceStaysIdleWithoutSocket) {
  struct Case {
    int32_t hardware;
    bool forceDisable;
  };
  for (const Case& c : std::vector<Case>{{0, false}, {3, false}, {41, false}, {1, true}}) {
    SCOPED_TRACE(c.hardware);
    DaemonHarness daemon(c.hardware, json{{"ForceDisableOrbitd", c.forceDisable}});
    daemon.startDaemon();
    // Waiting for this line comes first: a daemon that had not got far enough to open a socket
    // would also pass the check for its absence.
    ASSERT_TRUE(daemon.waitForLog("#orbitdStart,orbitd is disabled and will remain idle"));
    EXPECT_FALSE(std::filesystem::exists(daemon.socketPath()));
    daemon.signalDaemon(SIGTERM);
    const std::optional<int> status = daemon.waitDaemonExit();
    ASSERT_TRUE(status);
    // An idle daemon is ended by the signal itself, where a served one catches SIGTERM and exits
    // with 255. The missing log line in the last check confirms that the signal handling was not
    // running.
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);
    EXPECT_EQ(daemon.logPosition("#orbitdMain,received SIGTERM"), std::string::npos);
  }
}

TEST(DaemonTest, SigtermEndsServedDaemonInOrder) {
  DaemonHarness daemon(1);
  // Must happen before the start. The socket still appears afterwards, so the failed home check is
  // logged without stopping the daemon.
  std::filesystem::remove_all(daemon.root() / "var/db/orbitd");
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  EXPECT_NE(daemon.logPosition("#orbitdMain,home check failure,2,"), std::string::npos);
  daemon.signalDaemon(SIGTERM);
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
  // The signal thread's lines in order, and the device queue's after the
  // hand-over (the two threads interleave). The signal thread's last line
  // races with the exit on the device queue: when it made it, it is last.
  const std::vector<std::vector<std::string>> orders{
      {"#orbitdMain,received SIGTERM", "#orbitdMain,starting client manager termination",
       "#orbitdClientManager,handleTerminationSignal,receipt"},
      {"#orbitdClientManager,handleTerminationSignal,receipt",
       "#orbitdClientManager,handleTerminationSignal,processing", "#gdm,handleTerminationSignal",
       "#gdm,Preparing for termination,reason,handleTerminationSignal,stopDevice,1",
       "#gdm,Exiting,reason,handleTerminationSignal"}};
  // One snapshot, taken after the exit, serves all the searches below, so the positions found in
  // it can be compared with each other.
  const std::string log = daemon.log();
  for (const auto& order : orders) {
    size_t last = 0;
    for (const std::string& line : order) {
      SCOPED_TRACE(line);
      // Each search starts where the previous line was found, so a line that occurs only earlier
      // in the log gives npos and fails. Both lists contain the receipt line: it ends the signal
      // thread's list and begins the device queue's, which ties the two orders together.
      const size_t at = log.find(line, last);
      ASSERT_NE(at, std::string::npos);
      last = at;
    }
  }
  const size_t finished = log.find("#orbitdMain,finished client manager termination");
  // A missing line is accepted. When it is present it must come after the receipt, whose presence
  // the loop above has already established.
  if (finished != std::string::npos) {
    EXPECT_GT(finished, log.find("#orbitdClientManager,handleTerminationSignal,receipt"));
  }
  // No build was attempted: nothing to stop.
  EXPECT_EQ(daemon.logPosition("#gdm,destroyDevice"), std::string::npos);
}

// The client sends no request: it connects, waits for the STATUS that greets it and leaves. Its
// departure is what ends the daemon, through the path that logs "client crash".
TEST(DaemonTest, GreetingGetsStatusAndDisconnectEndsDaemon) {
  DaemonHarness daemon(1);
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::vector<json> lines;
  ASSERT_EQ(daemon.runClient({"--wait-indication", "STATUS"}, lines), 0);
  const auto status = indications(lines, "STATUS");
  ASSERT_EQ(status.size(), 1u);
  // The default is the value the check rejects, so a field that is absent fails just like one that
  // is true. Reading with false as the default would hide a missing field.
  EXPECT_FALSE(status[0]["status"].value("is_device_initialized", true));
  EXPECT_FALSE(status[0]["status"].value("is_device_active", true));
  EXPECT_TRUE(status[0]["status"].contains("orbitd_uptime"));
  // There is no device yet, hence no uptime for it. EveryRequestGetsOneResponseThroughTheTables
  // checks the opposite once the device has been built.
  EXPECT_FALSE(status[0]["status"].contains("device_uptime"));
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
  EXPECT_NE(daemon.logPosition("#gdm,Exiting,reason,client crash"), std::string::npos);
}

TEST(DaemonTest, RefusedClientsLeaveTheCurrentClientAlone) {
  DaemonHarness daemon(1);
  const auto denied = daemon.installClient("/usr/bin/orbitctl-denied");
  const auto textual = daemon.installClient("/usr/bin/orbitctl-textual");
  // The refused clients run under the test's own uid, so the last entry describes them as well;
  // the test relies on the entries for their executables to decide. One has the entitlement set to
  // false, the other to the text "true": only the boolean true may grant access.
  daemon.setIdentities(json::array({{{"executable", "/usr/bin/orbitctl-denied"},
                                     {"entitlements", {{"com.orvane.orbitd", false}}}},
                                    {{"executable", "/usr/bin/orbitctl-textual"},
                                     {"entitlements", {{"com.orvane.orbitd", "true"}}}},
                                    {{"uid", static_cast<int>(::geteuid())},
                                     {"entitlements", {{"com.orvane.orbitd", true}}}}}));
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());

  // The first client pings now and again 4 s later.
  std::filesystem::path firstOut;
  // With --hold the client stays connected after its answers until releaseClients. If it left
  // early, the daemon would end with it and there would be no current client to protect.
  daemon.startClient({"--gap-ms", "4000", "--count", "3", "--hold", R"({"type":"PING"})", R"({"type":"PING"})"},
                     firstOut);
  // The first answer proves that this client is the current one before any refused client
  // connects.
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return responses(DaemonHarness::readLines(firstOut)).size() >= 1; }));

  std::vector<json> lines;
  std::string errors;
  // A refusal has its own exit status, 3, in orbitctl. Checking for it keeps a refusal apart from
  // a request that merely got no answer.
  EXPECT_EQ(daemon.runClient({"--timeout", "20", R"({"type":"PING"})"}, lines, denied, &errors), 3);
  EXPECT_TRUE(responses(lines).empty());
  // The refused client is told so, and why a client may be refused.
  EXPECT_NE(errors.find("the client was refused"), std::string::npos) << errors;
  EXPECT_NE(errors.find("identity registry"), std::string::npos) << errors;
  EXPECT_EQ(daemon.runClient({"--timeout", "20", R"({"type":"PING"})"}, lines, textual), 3);
  EXPECT_TRUE(responses(lines).empty());
  // These are two different messages, and neither contains the other: "check failed" and "failed"
  // follow the same prefix. Both must therefore have been logged.
  EXPECT_NE(daemon.logPosition("#orbitdClientManager,TaskCredsCopyValueForEntitlement check failed"),
            std::string::npos);
  EXPECT_NE(daemon.logPosition("#orbitdClientManager,TaskCredsCopyValueForEntitlement failed"), std::string::npos);

  // The first client still gets its second answer.
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return responses(DaemonHarness::readLines(firstOut)).size() >= 2; }));
  EXPECT_TRUE(daemon.daemonRunning());
  // The handling for a lost connection belongs to the accepted client. Had a refused peer's close
  // gone through it, the daemon would have treated its current client as gone.
  EXPECT_EQ(daemon.logPosition("handleZyphlinkConnectionInvalid"), std::string::npos);
  daemon.releaseClients();
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
}

TEST(DaemonTest, NewerClientReplacesTheFirst) {
  DaemonHarness daemon(1);
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path firstOut;
  daemon.startClient({"--wait-indication", "STATUS", "--hold"}, firstOut);
  // The first output line shows that the daemon has taken this client. Starting the second one
  // earlier could swap their roles.
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return !DaemonHarness::readLines(firstOut).empty(); }));

  std::filesystem::path secondOut;
  daemon.startClient({"--hold", R"({"type":"PING"})"}, secondOut);
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return responses(DaemonHarness::readLines(secondOut)).size() == 1; }));
  EXPECT_NE(daemon.logPosition("#orbitdClientManager,fRemoteConnection already exists"), std::string::npos);
  // The diagnostic report's request (its subtype is private in the log).
  EXPECT_GT(daemon.logPosition("#gsdr,type,"), daemon.logPosition("#orbitdClientManager,fRemoteConnection already exists"));
  // The replaced client's connection was closed, without the crash path.
  ASSERT_TRUE(DaemonHarness::waitFor([&] {
    for (const auto& line : DaemonHarness::readLines(firstOut))
      if (line.contains("event")) return true;  // interrupted: the service side closed it
    return false;
  }));
  // The first client sent no request, so a response here would mean that the answer to the second
  // client's PING went to the wrong connection.
  EXPECT_TRUE(responses(DaemonHarness::readLines(firstOut)).empty());
  // Being replaced does not count as a client leaving: the daemon goes on with the newer client
  // and ends only after releaseClients lets that one go.
  EXPECT_TRUE(daemon.daemonRunning());
  daemon.releaseClients();
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
}

// A second client replaces the first; its BUILD_DEVICE, which the built
// daemon does not answer, is no success for orbitctl, whatever indications
// arrive meanwhile.
TEST(DaemonTest, ClientWaitsForAResponseToEveryRequest) {
  DaemonHarness daemon(1);
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path firstOut;
  // This client gets the device built and stays connected, so the next BUILD_DEVICE meets a
  // finished device and the next connection meets an existing one.
  daemon.startClient({"--hold", R"({"type":"BUILD_DEVICE"})"}, firstOut);
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return responses(DaemonHarness::readLines(firstOut)).size() == 1; }));
  std::vector<json> lines;
  std::string errors;
  const int status = daemon.runClient({"--timeout", "30", R"({"type":"BUILD_DEVICE"})"}, lines, {}, &errors);
  EXPECT_NE(daemon.logPosition("#orbitdClientManager,fRemoteConnection already exists"), std::string::npos);
  EXPECT_TRUE(responses(lines).empty());
  EXPECT_NE(status, 0) << errors;
  // The status alone would not tell this case from a refusal, which is nonzero too. The message
  // pins the reason: one request was sent and none was answered.
  EXPECT_NE(errors.find("1 of 1 requests got no response"), std::string::npos) << errors;
  daemon.releaseClients();
}

// All the requests go through one connection in table order, and that order is part of the test:
// RESET must come before BUILD_DEVICE to get kUnavailable, while CLEAR and the later successes
// need the built device.
TEST(DaemonTest, EveryRequestGetsOneResponseThroughTheTables) {
  DaemonHarness daemon(1);
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  struct Case {
    std::string request;
    std::string type;
    std::string result;
  };
  // A missing body and an empty one are different cases. INJECT_LTL_INFO without its body gives
  // kInvalidArgument, while with "inject_ltl_info":{} it passes that check and ends as kDropped.
  const std::vector<Case> cases{
      {R"({})", "PROTOBUF_DEFAULT", "kInvalidArgument"},
      {R"({"type":"RESET"})", "RESET", "kUnavailable"},  // before BUILD_DEVICE
      {R"({"type":"INJECT_LTL_INFO"})", "INJECT_LTL_INFO", "kInvalidArgument"},
      {R"({"type":"BUILD_DEVICE"})", "BUILD_DEVICE", "kSuccess"},
      {R"({"type":"CLEAR"})", "CLEAR", "kSuccess"},
      {R"({"type":"DELETE_GNSS_DATA","delete_gnss_data":{"delete_flags":"3"}})", "DELETE_GNSS_DATA", "kSuccess"},
      {R"({"type":"SET_ASSISTANCE_DEM"})", "SET_ASSISTANCE_DEM", "kInvalidArgument"},
      {R"({"type":"SET_ASSISTANCE_PRESSURE"})", "SET_ASSISTANCE_PRESSURE", "kInvalidArgument"},
      {R"({"type":"INJECT_SVID_BLOCKLIST"})", "INJECT_SVID_BLOCKLIST", "kInvalidArgument"},
      {R"({"type":"SET_EMERGENCY_SESSION_SUMMARY_REPORT"})", "SET_EMERGENCY_SESSION_SUMMARY_REPORT",
       "kInvalidArgument"},
      {R"({"type":"SET_CONFIG_DUTY_CYCLING","set_config_duty_cycling":{"is_enabled":true}})",
       "SET_CONFIG_DUTY_CYCLING", "kSuccess"},
      {R"({"type":"INJECT_LTL_INFO","inject_ltl_info":{}})", "INJECT_LTL_INFO", "kDropped"},
      {R"({"type":"CNTIN_STATUS_UPDATE"})", "CNTIN_STATUS_UPDATE", "kInvalidArgument"},
      {R"({"type":"ABORT_SUPL_SESSION"})", "ABORT_SUPL_SESSION", "kSuccess"},
      {R"({"type":"PING"})", "PING", "kSuccess"},
  };
  // The client stops after this many messages: 15 responses, one for each case, plus two STATUS
  // indications make 17.
  std::vector<std::string> args{"--count", std::to_string(cases.size() + 2), "--timeout", "30"};
  for (const Case& c : cases) args.push_back(c.request);
  std::vector<json> lines;
  ASSERT_EQ(daemon.runClient(args, lines), 0);

  // A multiset compares without regard to order but keeps duplicates. With a plain set, a request
  // answered twice with the same result would go unnoticed.
  std::multiset<std::pair<std::string, std::string>> expected, got;
  for (const Case& c : cases) expected.insert({c.type, c.result});
  // A response without request_type is read as PROTOBUF_DEFAULT, the type that the table expects
  // for the first request, {}. A missing result_code becomes "" and matches no case.
  for (const auto& response : responses(lines))
    got.insert({response.value("request_type", "PROTOBUF_DEFAULT"), response.value("result_code", "")});
  EXPECT_EQ(got, expected);
  // The greeting's STATUS and PING's STATUS, which follows the build.
  const auto status = indications(lines, "STATUS");
  ASSERT_EQ(status.size(), 2u);
  // The default is false this time, again so that a missing field fails the check.
  EXPECT_TRUE(status[1]["status"].value("is_device_initialized", false));
  EXPECT_TRUE(status[1]["status"].contains("device_uptime"));

  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
  // Read after the daemon has ended, so no call can still be added while the counts are taken.
  const std::vector<std::string> calls = daemon.engineCalls();
  // Exactly one call each: the request reached the engine and was not passed on twice.
  for (const char* call : {"clear", "deleteGnssData", "setConfigDutyCycling", "abortSuplSession"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), call), 1);
  }
  // These requests were turned down before the engine: RESET because no device had been built,
  // SET_ASSISTANCE_DEM because its body was missing.
  for (const char* call : {"reset", "setAssistanceDem"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), call), 0);
  }
  EXPECT_NE(daemon.logPosition("#gdm,Missing request type"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,Unexpected request type,13"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,#ltl,null callback"), std::string::npos);
}

// One bad message must not cost the client its connection: the PING sent after it on the same
// connection is still answered.
TEST(DaemonTest, UnparsableRequestIsLoggedAndUnanswered) {
  DaemonHarness daemon(1);
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::vector<json> lines;
  ASSERT_EQ(daemon.runClient({"--count", "2", "--raw-hex", "ffffffff07", R"({"type":"PING"})"}, lines), 0);
  const auto answers = responses(lines);
  // Two messages were sent and one response came back. Since that one is for PING, the unreadable
  // message was passed over in silence and not answered with an error.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value("request_type", ""), "PING");
  // The size in the log is that of the raw message: ten hex digits make 5 bytes.
  EXPECT_NE(daemon.logPosition("#orbitdClientManager,request parse failed,num,1,size,5"), std::string::npos);
}

TEST(DaemonTest, ExitRequestAnswersAndEnds) {
  DaemonHarness daemon(1);
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  ::setenv("LUMARO_ROOT", daemon.root().path().c_str(), 1);
  // Both are declared outside the client's block so that they outlive the client, whose callback
  // uses them. The mutex is there because the callback may run on another thread than the test.
  std::mutex mutex;
  std::optional<int> exitResult;
  {
    // The callback also sees the answer to BUILD_DEVICE; filtering by type keeps that result from
    // being taken for the one to EXIT.
    OrbitdTestClient client(false, [&](const proto::orbitd::Response& response) {
      std::lock_guard lock(mutex);
      if (response.request_type() == Request::EXIT) exitResult = response.result_code();
    });
    // The receive queue's EXIT backstop counts its second from the request's
    // arrival: the device is built (and answered) first, so that second holds
    // only the exit's own work, not a build queued before it.
    client.send(OrbitdTestClient::request(Request::BUILD_DEVICE));
    ASSERT_TRUE(client.waitUntil([](const auto& t) { return t.totalResponses >= 1; }));
    Request exit = OrbitdTestClient::request(Request::EXIT);
    exit.mutable_exit_message()->set_reason("client asked");
    client.send(exit);
    // The client is still connected here, so the daemon ends because of the request and not
    // because its client went away. The logged reason checked below, "client asked", says the
    // same.
    EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
    // The tally is read only after the connection has ended, when no further response can change
    // it. The two responses are those to BUILD_DEVICE and EXIT.
    EXPECT_TRUE(client.waitUntil([](const auto& t) { return t.ended; }));
    const auto tally = client.tally();
    EXPECT_EQ(tally.totalResponses, 2);
    EXPECT_EQ(tally.responses.at(Request::EXIT), 1);
  }
  ::unsetenv("LUMARO_ROOT");
  {
    std::lock_guard lock(mutex);
    // An empty optional differs from one that holds a value, so this also fails if EXIT was never
    // answered.
    EXPECT_EQ(exitResult, std::optional<int>(proto::gnss::kSuccess));
  }
  EXPECT_NE(daemon.logPosition("#gdm,EXIT request via Zyphlink"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,Completed exit preparations"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,Exiting,reason,client asked"), std::string::npos);
  // The device side answered in time, so the receive queue's backstop stayed out of it.
  // ExitBackstopAnswersWhenTheStopBlocks covers the other outcome.
  EXPECT_EQ(daemon.logPosition("gdm did not handle EXIT"), std::string::npos);
}

TEST(DaemonTest, SecondBuildAfterAFailedBuildExitsWithMultipleBuild) {
  // The second argument holds the daemon's settings, left empty here, and the third configures the
  // simulated engine, whose factory is made to fail the first build.
  DaemonHarness daemon(1, json::object(), json{{"factory", {{"result", "kUnavailable"}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  // --hold matters here: if the client left after its requests, the daemon would end anyway and
  // the exit would prove nothing about the repeated build.
  daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})", R"({"type":"BUILD_DEVICE"})"}, out);
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
  // An attempt counts even when it failed: the second BUILD_DEVICE is not a retry but ends the
  // daemon, through the ordered exit and not through an assertion.
  EXPECT_NE(daemon.logPosition("#gdm,Multiple BUILD_DEVICE,already attempted with status"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,Exiting,reason,MultipleBuild_"), std::string::npos);
  EXPECT_EQ(daemon.logPosition("assertion failure"), std::string::npos);
  const auto exceptions = indications(DaemonHarness::readLines(out), "EXCEPTION");
  // The failed build's own exception, then the repeated build's.
  ASSERT_FALSE(exceptions.empty());
  // Only the last exception is examined, so the number of earlier ones does not matter. The
  // default 0 makes a missing type fail.
  EXPECT_EQ(exceptions.back()["exception"].value("type_integer", 0), 7);
}

TEST(DaemonTest, BadFramesNeverCrashTheDaemon) {
  DaemonHarness daemon(1);
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  // Writes to the socket directly, since the normal clients would only produce well-formed frames.
  // The frames contain zero bytes, so they are built with explicit lengths and sent by size();
  // treated as a C string, the second would stop after its first byte.
  auto sendRaw = [&](const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts out zeroed and at most one byte less than the field is copied, so a
    // terminating zero remains.
    std::strncpy(address.sun_path, daemon.socketPath().c_str(), sizeof(address.sun_path) - 1);
    // A refused peer may be closed before its frame is written: no SIGPIPE.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
      (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::close(fd);
  };
  // Garbage, a truncated frame and an oversized one; each connection is
  // this entitled process, so each ends as a client that went away.
  const std::vector<std::string> frames{std::string("\x01\x02garbage", 9), std::string("\x40\x00\x00\x00\x01", 5),
                                        std::string("\xff\xff\xff\x7f\x01\x00\x00\x00", 8)};
  // Only one frame can be tried on this daemon. The connection is accepted as the current client,
  // and closing it ends the process.
  sendRaw(frames[0]);
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
  EXPECT_NE(daemon.logPosition("#gdm,Exiting,reason,client crash"), std::string::npos);
  EXPECT_EQ(daemon.logPosition("assertion failure"), std::string::npos);
  EXPECT_EQ(daemon.logPosition("AddressSanitizer"), std::string::npos);

  // Refused peers' frames never reach the daemon's handlers.
  daemon.setIdentities(json::array());
  // The old log has to go before the restart. Its lines from the first run would satisfy the wait
  // below at once, before the new daemon is listening.
  std::filesystem::remove(daemon.logPath());
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForLog("#orbitdClientManager,initZyphlinkConnection"));
  // The condition sends all three frames each time it is evaluated and then counts the refusals in
  // the whole log. A later round may push the count past three, hence the comparison with >=.
  ASSERT_TRUE(DaemonHarness::waitFor([&] {
    for (const std::string& frame : frames) sendRaw(frame);
    const std::string log = daemon.log();
    size_t count = 0;
    for (size_t at = log.find("Entitlement check failed"); at != std::string::npos;
         at = log.find("Entitlement check failed", at + 1))
      ++count;
    return count >= frames.size();
  }));
  EXPECT_TRUE(daemon.daemonRunning());
  // No client was ever accepted, so none can end this daemon by leaving; it takes the signal.
  daemon.signalDaemon(SIGTERM);
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
}

// With this setting BUILD_DEVICE is acknowledged without building anything, and STOP is
// acknowledged because the device is held in reset. The time injection is turned down with
// kUnavailable, and CLEAR is the request that finally gets the device created and reaches the
// engine.
TEST(DaemonTest, BigPowerSwitchHoldsTheReceiverAndBuildsOnDemand) {
  DaemonHarness daemon(1, json{{"BigPowerSwitch", true}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::vector<json> lines;
  ASSERT_EQ(daemon.runClient({"--no-greeting", "--count", "4", R"({"type":"BUILD_DEVICE"})", R"({"type":"STOP"})",
                              R"({"type":"INJECT_ASSISTANCE_TIME","inject_assistance_time":{"gps_nanoseconds":"1",)"
                              R"("uncertainty_nanoseconds":"1"}})",
                              R"({"type":"CLEAR"})"},
                             lines),
            0);
  // Keyed by type, which loses nothing as each type is sent once. Looking up an absent type yields
  // "", so a missing response fails its comparison.
  std::map<std::string, std::string> results;
  for (const auto& response : responses(lines)) results[response.value("request_type", "")] = response.value("result_code", "");
  EXPECT_EQ(results["BUILD_DEVICE"], "kSuccess");
  EXPECT_EQ(results["STOP"], "kSuccess");
  EXPECT_EQ(results["INJECT_ASSISTANCE_TIME"], "kUnavailable");
  EXPECT_EQ(results["CLEAR"], "kSuccess");
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
  EXPECT_NE(daemon.logPosition("#gdm,#bps,ignore BUILD_DEVICE"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,#bps,Ignore and ack stop when device held in reset"), std::string::npos);
  EXPECT_NE(daemon.logPosition("#gdm,#bps,createDevice success"), std::string::npos);
  const std::vector<std::string> calls = daemon.engineCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "clear"), 1);
  // The kUnavailable answer is final: the injection is not kept and handed to the engine once
  // CLEAR has brought the device up.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "injectAssistanceTime"), 0);
}

TEST(DaemonTest, ExitBackstopAnswersWhenTheStopBlocks) {
  // The engine takes 5 s to complete a stop, so the exit's preparation is
  // still under way when the receive queue's second has passed: stopping
  // the session, or on a loaded machine still flushing the store before it.
  DaemonHarness daemon(1, json::object(), json{{"operations", {{"stop", {{"completedDelayMs", 5000}}}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  // The 500 ms gaps let the build and the start go through before EXIT arrives, so that there is a
  // running session whose stop can block.
  daemon.startClient({"--no-greeting", "--hold", "--gap-ms", "500", R"({"type":"BUILD_DEVICE"})",
                      R"({"type":"START"})", R"({"type":"EXIT","exit_message":{"reason":"now"}})"},
                     out);
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
  // The client may still be writing what reached it before the exit.
  DaemonHarness::waitFor([&] {
    const auto answers = responses(DaemonHarness::readLines(out));
    return !answers.empty() && answers.back().value("request_type", "") == "EXIT";
  });
  // The file is read again whether or not the wait above succeeded. If it ran out, the checks
  // below report what is missing.
  const auto answers = responses(DaemonHarness::readLines(out));
  // Calling back() on an empty vector is undefined, so the test has to end here if nothing was
  // answered.
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers.back().value("request_type", ""), "EXIT");
  // The result shows who answered: the backstop gives kAborted, while an exit carried through by
  // the device side gives kSuccess, as in ExitRequestAnswersAndEnds.
  EXPECT_EQ(answers.back().value("result_code", ""), "kAborted");
  EXPECT_NE(daemon.logPosition("#orbitdClientManager,gdm did not handle EXIT request,now,handling from ClientManager"),
            std::string::npos);
  EXPECT_NE(daemon.logPosition("#orbitdClientManager,Exiting from ClientManager"), std::string::npos);
  // The backstop acts after one second and the stop needs five, so the process is gone before the
  // stop can complete.
  EXPECT_EQ(daemon.logPosition("#gdm,stopBlocking,reg,onCompleted"), std::string::npos);
}

TEST(DaemonTest, TerminationImminentRequestStopsTheSessionAndKeepsRunning) {
  DaemonHarness daemon(1);
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  daemon.startClient({"--no-greeting", "--hold", "--gap-ms", "300", R"({"type":"BUILD_DEVICE"})",
                      R"({"type":"START"})",
                      R"({"type":"TERMINATION_IMMINENT","termination_imminent":{"reason":"low battery"}})",
                      R"({"type":"PING"})"},
                     out);
  // PING is sent last and brings a STATUS with it, so its arrival means the earlier requests have
  // been handled. This works only with --no-greeting; otherwise the STATUS on connecting would end
  // the wait at once.
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return !indications(DaemonHarness::readLines(out), "STATUS").empty(); }));
  const auto lines = DaemonHarness::readLines(out);
  std::map<std::string, std::string> results;
  for (const auto& response : responses(lines)) results[response.value("request_type", "")] = response.value("result_code", "");
  EXPECT_EQ(results["TERMINATION_IMMINENT"], "kSuccess");
  const auto status = indications(lines, "STATUS");
  // The device was built and started, yet it reports as neither initialized nor active after the
  // request, while the daemon goes on answering.
  EXPECT_FALSE(status[0]["status"].value("is_device_initialized", true));
  EXPECT_FALSE(status[0]["status"].value("is_device_active", true));
  EXPECT_NE(daemon.logPosition("#gdm,Preparing for termination,reason,low battery,stopDevice,1"), std::string::npos);
  // Unlike in the backstop test, the stop is completed here: the preparation waits for the
  // engine's callback.
  EXPECT_NE(daemon.logPosition("#gdm,stopBlocking,reg,onCompleted"), std::string::npos);
  EXPECT_TRUE(daemon.daemonRunning());
  daemon.releaseClients();
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
}

// After termination imminent the engine stays stopped: a new START is
// refused with the stopped status, and the later exit still flushes the
// engine's store.
TEST(DaemonTest, AfterTerminationImminentStartIsRefusedAndTheExitFlushesTheStore) {
  DaemonHarness daemon(1);
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  daemon.startClient({"--no-greeting", "--hold", "--gap-ms", "300", R"({"type":"BUILD_DEVICE"})",
                      R"({"type":"START"})", R"({"type":"TERMINATION_IMMINENT"})", R"({"type":"START"})",
                      R"({"type":"PING"})"},
                     out);
  ASSERT_TRUE(DaemonHarness::waitFor([&] { return !indications(DaemonHarness::readLines(out), "STATUS").empty(); }));
  const auto answers = responses(DaemonHarness::readLines(out));
  // The exact count makes the indices below valid. They follow the requests: 0 is BUILD_DEVICE, 1
  // and 3 are the two STARTs, 2 is TERMINATION_IMMINENT and 4 is PING.
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[1].value("result_code", ""), "kSuccess");
  EXPECT_EQ(answers[3].value("request_type", ""), "START");
  EXPECT_EQ(answers[3].value("result_code", ""), "kAborted");
  EXPECT_NE(daemon.logPosition("#gdm,Stopped for termination,Cannot handle request,START"), std::string::npos);
  const std::vector<std::string> calls = daemon.engineCalls();
  // Two STARTs were sent but the engine saw one, so the second was refused before reaching it.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "start"), 1);

  daemon.releaseClients();
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
  const std::string log = daemon.log();
  const size_t exitPreparation = log.find("#gdm,Preparing for termination,reason,client crash");
  ASSERT_NE(exitPreparation, std::string::npos);
  // The search begins at the exit's own preparation. A flush logged earlier, while
  // TERMINATION_IMMINENT was handled, must not be counted for the exit.
  EXPECT_NE(log.find("NvStore,flushPermanent", exitPreparation), std::string::npos);
}

// A second instance cannot serve the service another live instance holds:
// it ends at once, and leaves the files of the first alone.
TEST(DaemonTest, SecondInstanceExitsAtOnceWithoutTouchingFiles) {
  // The binary log is switched on so that the daemon leaves a protocol file under var, which also
  // serves below as the sign that it is up.
  DaemonHarness daemon(1, json{{"EnableProtobufBinaryLog", true}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  // Collects the paths of regular files, not their contents: the running instance may keep writing
  // to its files, but none may appear or vanish.
  auto files = [&] {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(daemon.root() / "var")) {
      if (entry.is_regular_file()) found.insert(entry.path().string());
    }
    return found;
  };
  // The first instance is up once its protocol log exists.
  ASSERT_TRUE(DaemonHarness::waitFor([&] {
    for (const std::string& file : files())
      if (file.find("/Logs/orbitd/proto") != std::string::npos) return true;
    return false;
  }));
  // Taken only once the protocol log exists, or the first instance's own new file would look like
  // a change made by the second.
  const auto before = files();
  std::vector<json> lines;
  // runClient starts whatever binary it is given, so here it runs the daemon itself as a second
  // instance and returns its exit status.
  EXPECT_EQ(daemon.runClient({}, lines, DaemonHarness::binDir() / "orbitd"), 255) << daemon.log();
  EXPECT_NE(daemon.logPosition("#orbitdClientManager,listener failed,"), std::string::npos);
  EXPECT_EQ(files(), before);
  EXPECT_TRUE(daemon.daemonRunning());
  // A process that is merely alive would not be enough: the first instance must still accept a
  // client and answer it.
  ASSERT_EQ(daemon.runClient({"--no-greeting", R"({"type":"PING"})"}, lines), 0);
  EXPECT_EQ(responses(lines).size(), 1u);
}

TEST(DaemonTest, SlowResponsesAreLoggedAndProtocolTextIsPrivate) {
  DaemonHarness daemon(1, json{{"EnableProtobufTextLog", true}, {"EnableInterfaceTelemetry", true}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::vector<json> lines;
  // The request carries a time of 1 ns, so the delay computed for its response is huge without the
  // test having to wait.
  ASSERT_EQ(daemon.runClient({"--no-greeting", "--time-ns", "1", R"({"type":"PING"})"}, lines), 0);
  EXPECT_EQ(exitCode(daemon.waitDaemonExit()), 255);
  EXPECT_NE(daemon.logPosition("<Error> #orbitdClientManager,excessive request-response delay,"), std::string::npos);
  // The message is logged, but its text is replaced by the privacy marker.
  EXPECT_NE(daemon.logPosition("ProtoJson: <private>"), std::string::npos);
}

TEST(DaemonTest, SessionGivesPvtmFixesAndPowerMeasurements) {
  // The simulated engine gives an epoch every 100 ms (10 Hz) at a fixed position, with a power
  // measurement of 24 mW at each epoch.
  DaemonHarness daemon(1, json::object(),
                       json{{"epochs", {{"rateHz", 10}, {"latitude", 37.25}, {"longitude", -121.75}}},
                            {"power", {{"everyEpochs", 1}, {"avgPwrMw", 24}}}});
  daemon.startDaemon();
  ASSERT_TRUE(daemon.waitForSocket());
  std::filesystem::path out;
  // The two PINGs also serve as spacers. With 300 ms between requests, STOP goes out about 900 ms
  // after START, which leaves room for some nine epochs where three PVTM indications are required.
  daemon.startClient({"--no-greeting", "--hold", "--gap-ms", "300", R"({"type":"BUILD_DEVICE"})",
                      R"({"type":"SET_PVTM_REPORT","set_pvtm_report":{"report_pvt":true}})",
                      R"({"type":"SET_POWER_REPORT"})", R"({"type":"START"})", R"({"type":"PING"})",
                      R"({"type":"PING"})", R"({"type":"STOP"})"},
                     out);
  ASSERT_TRUE(DaemonHarness::waitFor([&] {
    const auto lines = DaemonHarness::readLines(out);
    return indications(lines, "PVTM").size() >= 3 && !indications(lines, "POWER_MEASUREMENT").empty();
  }));
  const auto lines = DaemonHarness::readLines(out);
  const auto pvtm = indications(lines, "PVTM");
  // The last fix is used, and the reference points into pvtm, which therefore has to stay
  // unchanged while fix is in use.
  const json& fix = pvtm.back()["fix"];
  ASSERT_TRUE(fix.is_object()) << pvtm.back().dump();
  // The position only has to be near the configured one, within 0.01 degrees, while the power
  // below must come through as configured.
  EXPECT_NEAR(fix["position"].value("latitude", 0.0), 37.25, 0.01) << fix.dump();
  EXPECT_TRUE(daemon.waitForLog("#rxClockConv,method,receipt,rxClockToMct,"));
  EXPECT_NE(daemon.logPosition("#gdm,Time,gpsNs,"), std::string::npos);
  const auto power = indications(lines, "POWER_MEASUREMENT");
  EXPECT_EQ(power[0]["power_measurement"].value("status", ""), "PowerLoggingStatus_kPowerNormal");
  EXPECT_DOUBLE_EQ(power[0]["power_measurement"].value("avg_pwr_mw", 0.0), 24.0);
  EXPECT_TRUE(daemon.daemonRunning());
  daemon.releaseClients();
  daemon.waitDaemonExit();
}

TEST(DaemonTest, TimeTransferPulseLogsTheEngineDataGoodOrBad) {
  struct Case {
    const char* result;
    const char* line;
  };
  for (const Case& c : {Case{"kSuccess", "#tt,goodTTData,isGpsWeekVld,"}, Case{"kTimeout", "#tt,badTTData,"}}) {
    SCOPED_TRACE(c.result);
    DaemonHarness daemon(1, json::object(), json{{"timeTransfer", {{"result", c.result}}}});
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    std::filesystem::path out;
    daemon.startClient({"--no-greeting", "--hold", "--gap-ms", "200", R"({"type":"BUILD_DEVICE"})",
                        R"({"type":"SET_TIME_TRANSFER_PULSE"})",
                        R"({"type":"SET_NMEA_HANDLER","set_nmea_handler":{}})"},
                       out);
    ASSERT_TRUE(DaemonHarness::waitFor([&] { return responses(DaemonHarness::readLines(out)).size() >= 3; }));
    // Waited for, not just looked up: the response to the pulse request may arrive before the
    // engine's data has been logged.
    ASSERT_TRUE(daemon.waitForLog(c.line));
    EXPECT_TRUE(daemon.waitForLog("#tt,sendTimeTransferDataIndication,"));
    // Only the failed transfer is expected to log an error code.
    if (std::string(c.result) == "kTimeout") {
      EXPECT_NE(daemon.logPosition(",code,6"), std::string::npos);
    }
    std::map<std::string, std::string> results;
    for (const auto& response : responses(DaemonHarness::readLines(out)))
      results[response.value("request_type", "")] = response.value("result_code", "");
    // The pulse request succeeds in both cases. Its response reports that the request was taken,
    // and the quality of the engine's data shows only in the log and the indication.
    EXPECT_EQ(results["SET_TIME_TRANSFER_PULSE"], "kSuccess");
    EXPECT_EQ(results["SET_NMEA_HANDLER"], "kInvalidArgument");
    daemon.releaseClients();
    daemon.waitDaemonExit();
  }
}

TEST(DaemonTest, ResourceWatcherRunsOnlyWithVendorLogQa) {
  for (const bool qa : {true, false}) {
    SCOPED_TRACE(qa);
    DaemonHarness daemon(1, json{{"VendorLogQA", qa}});
    daemon.startDaemon();
    ASSERT_TRUE(daemon.waitForSocket());
    std::filesystem::path out;
    // The watcher starts on the device queue after the start's acceptance,
    // which comes before START_COMPLETED; a STOP sent only after that
    // indication is queued behind the watcher's start. A STOP that overtook
    // it would rightly start no watcher at all.
    daemon.startClient({"--no-greeting", "--hold", R"({"type":"BUILD_DEVICE"})", R"({"type":"START"})",
                        "--await-indication", "START_COMPLETED", R"({"type":"STOP"})"},
                       out);
    // Only the presence of the line can be waited for. With the setting off, the stop's completion
    // below marks the point after which its absence means something.
    if (qa) {
      EXPECT_TRUE(daemon.waitForLog("OrbitdResourceWatcher, created timer"));
    }
    // The stop's completion runs on the device queue after the STOP, so the
    // watcher would have started by then.
    ASSERT_TRUE(daemon.waitForLog("#gdm,stop,onCompleted success"));
    // One comparison covers both runs: the timer's line must be there when qa is true and must not
    // be there when it is false.
    EXPECT_EQ(daemon.logPosition("OrbitdResourceWatcher, created timer") != std::string::npos, qa);
    daemon.releaseClients();
    daemon.waitDaemonExit();
  }
}
