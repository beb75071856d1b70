// orbitd measured from its client's side, with the real daemon and the
// simulated engine in a temporary root, side by side in one run:
// - request round trips (PING, and SET_ASSISTANCE_ACCEL that the engine
//   completes at once) against a bare Unix-socket ping-pong between two
//   processes and the IPC layer's own echo service (zyphlink-echo, a
//   waiting caller and a reply handler on a queue): p50
//   and p99 in microseconds;
// - PVTM indications per second with 64 measurements and satellite
//   information per epoch, at nominal offered rates from 2,000 to 64,000
//   epochs/s (the engine offers what it can produce, at most that): what
//   arrives, and the lag from each epoch to its arrival (a device queue
//   that backs up shows as a large or growing lag);
// - the daemon's resident memory idle, built and in a session.
// scripts/bench runs it and prints the ratios.

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "orbitd/Tests/DaemonHarness.h"
#include "orbitd/Tests/OrbitdTestClient.h"
#include "platform/ipc/Connection.h"

using nlohmann::json;
using proto::orbitd::Indication;
using proto::orbitd::Request;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kPingPongBytes = 48;  // about a PING request in its envelope

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t index = std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())));
  return samples[index];
}

// Each round trip is measured in several short runs; scripts/bench has them
// interleaved at random with the other benchmarks and takes the median, so
// that a figure and the bare socket's it is compared with come from the
// same spells of a machine whose wake-ups vary by a factor of two.
constexpr int kRoundTripRuns = 5;

void reportLatency(benchmark::State& state, const std::vector<double>& microseconds) {
  state.counters["p50_us"] = percentile(microseconds, 0.50);
  state.counters["p99_us"] = percentile(microseconds, 0.99);
}

// User and system CPU time of a process so far, in microseconds.
double cpuMicroseconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t end = text.rfind(')');  // the command name may hold spaces
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; fields >> field && i <= 15; ++i)
    if (i >= 14) ticks += std::stod(field);  // utime, stime
  return ticks * 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The daemon as a benchmark sees it: debug lines off, the log in its file,
// and no trace of the simulated engine (a test aid: its JSON line and flush
// at every epoch would count in the daemon's CPU time).
std::unique_ptr<DaemonHarness> startDaemon(const json& scenario = json::object()) {
  auto daemon = std::make_unique<DaemonHarness>(1, json{{"PvtmTimeOut", 3600}}, scenario);
  daemon->addEnvironment("LUMARO_LOG_DEBUG=0");
  daemon->addEnvironment("GNSSSIM_TRACE=");
  if (const char* file = std::getenv("ORBITD_BENCH_LOG_FILE"); !file || std::string(file) != "1")
    daemon->addEnvironment("LUMARO_LOG_FILE=");
  daemon->startDaemon();
  if (!daemon->waitForSocket()) return nullptr;
  ::setenv("LUMARO_ROOT", daemon->root().path().c_str(), 1);
  return daemon;
}

bool build(OrbitdTestClient& client) {
  client.send(OrbitdTestClient::request(Request::BUILD_DEVICE));
  return client.waitUntil([](const auto& t) { return t.responses.count(Request::BUILD_DEVICE) > 0; });
}

// --- round trips ---------------------------------------------------------------

void BM_BareUnixSocketPingPong(benchmark::State& state) {
  int pair[2];
  ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pair[0]);
    char buffer[kPingPongBytes];
    for (;;) {
      size_t got = 0;
      while (got < kPingPongBytes) {
        const ssize_t n = ::read(pair[1], buffer + got, kPingPongBytes - got);
        if (n <= 0) ::_exit(0);
        got += static_cast<size_t>(n);
      }
      if (::write(pair[1], buffer, kPingPongBytes) != static_cast<ssize_t>(kPingPongBytes)) ::_exit(0);
    }
  }
  ::close(pair[1]);
  char buffer[kPingPongBytes] = {};
  std::vector<double> samples;
  for (auto _ : state) {
    const auto begin = Clock::now();
    if (::write(pair[0], buffer, kPingPongBytes) != static_cast<ssize_t>(kPingPongBytes)) break;
    size_t got = 0;
    while (got < kPingPongBytes) {
      const ssize_t n = ::read(pair[0], buffer + got, kPingPongBytes - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
    state.SetIterationTime(us * 1e-6);
    samples.push_back(us);
  }
  ::close(pair[0]);
  ::waitpid(child, nullptr, 0);
  reportLatency(state, samples);
}
BENCHMARK(BM_BareUnixSocketPingPong)->UseManualTime()->MinTime(0.4)->Repetitions(kRoundTripRuns);

// The IPC layer's echo service in a process of its own.
// Synchronous: the caller waits in sendWithReplySync. Asynchronous: the
// reply's handler runs on the connection's queue and hands it to the
// waiting thread.
void ipcLayerEcho(benchmark::State& state, bool synchronous) {
  TempDirectory root;
  ::setenv("LUMARO_ROOT", root.path().c_str(), 1);
  const pid_t echo = ::fork();
  if (echo == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    const std::string path = (DaemonHarness::binDir() / "zyphlink-echo").string();
    ::execl(path.c_str(), path.c_str(), "com.orvane.bench.echo", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto socket = root / "var/run/lumaro/ipc/com.orvane.bench.echo";
  if (!DaemonHarness::waitFor([&] { return std::filesystem::exists(socket); }, 10)) {
    state.SkipWithError("zyphlink-echo did not start");
    ::kill(echo, SIGKILL);
    ::waitpid(echo, nullptr, 0);
    return;
  }
  auto queue = platform::dispatch::Queue::serial("bench.echo.client");
  auto connection = platform::ipc::Connection::toService("com.orvane.bench.echo");
  connection->setTargetQueue(queue);
  connection->setEventHandler([](const platform::ipc::Event&) {});
  connection->resume();
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t replies = 0;
  std::vector<double> samples;
  for (auto _ : state) {
    platform::ipc::Message message;
    message.setData("orbitdRequest", std::string(8, 'p'));
    message.set("requestNumber", platform::Value(uint64_t{1}));
    message.set("timeNs", platform::Value(uint64_t{1}));
    const auto begin = Clock::now();
    if (synchronous) {
      const auto reply = connection->sendWithReplySync(std::move(message));
      if (!reply.isMessage()) {
        state.SkipWithError("no reply");
        break;
      }
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
      state.SetIterationTime(us * 1e-6);
      samples.push_back(us);
      continue;
    }
    uint64_t before;
    {
      std::lock_guard<std::mutex> lock(mutex);
      before = replies;
    }
    // The reply counts as arrived when its handler runs, not when this
    // thread has woken up after it.
    Clock::time_point arrived;
    connection->sendWithReply(std::move(message), [&](const platform::ipc::Event&) {
      std::lock_guard<std::mutex> lock(mutex);
      arrived = Clock::now();
      ++replies;
      changed.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return replies > before; });
    const double us = std::chrono::duration<double, std::micro>(arrived - begin).count();
    state.SetIterationTime(us * 1e-6);
    samples.push_back(us);
  }
  connection->cancel();
  queue.sync([] {});
  ::kill(echo, SIGKILL);
  ::waitpid(echo, nullptr, 0);
  reportLatency(state, samples);
}
void BM_IpcLayerEcho(benchmark::State& state) { ipcLayerEcho(state, true); }
void BM_IpcLayerEchoAsync(benchmark::State& state) { ipcLayerEcho(state, false); }
BENCHMARK(BM_IpcLayerEcho)->UseManualTime()->MinTime(0.4)->Repetitions(kRoundTripRuns);
BENCHMARK(BM_IpcLayerEchoAsync)->UseManualTime()->MinTime(0.4)->Repetitions(kRoundTripRuns);

// One request type through the daemon, built, no session: the time from
// the send to its response.
void daemonRoundTrip(benchmark::State& state, const Request& request) {
  auto daemon = startDaemon();
  if (!daemon) {
    state.SkipWithError("orbitd did not start");
    return;
  }
  // A response counts as arrived when the client's handler has it (on the
  // client's queue), as in the IPC layer's reply-handler echo; the waiting
  // benchmark thread's own wake-up after that is not the daemon's.
  const Request::Type type = request.type();
  std::atomic<Clock::time_point> arrived{};
  OrbitdTestClient client(true, [&](const proto::orbitd::Response& response) {
    if (response.request_type() == type) arrived = Clock::now();
  });
  if (!build(client)) {
    state.SkipWithError("no BUILD_DEVICE response");
    return;
  }
  const std::string bytes = request.SerializeAsString();
  std::vector<double> samples;
  int sent = 0;
  for (auto _ : state) {
    const auto begin = Clock::now();
    client.sendBytes(bytes);
    ++sent;
    if (!client.waitUntil([&](const auto& t) { return t.responses.count(type) && t.responses.at(type) >= sent; }, 10)) {
      state.SkipWithError("no response");
      break;
    }
    const double us = std::chrono::duration<double, std::micro>(arrived.load() - begin).count();
    state.SetIterationTime(us * 1e-6);
    samples.push_back(us);
    // A PING's STATUS indication follows its response: let it arrive
    // before the next round.
    if (type == Request::PING)
      client.waitUntil([&](const auto& t) {
        return t.indications.count(Indication::STATUS) && t.indications.at(Indication::STATUS) >= sent + 1;
      }, 10);
  }
  reportLatency(state, samples);
}

void BM_DaemonPing(benchmark::State& state) { daemonRoundTrip(state, OrbitdTestClient::request(Request::PING)); }
BENCHMARK(BM_DaemonPing)->UseManualTime()->MinTime(0.4)->Repetitions(kRoundTripRuns);

void BM_DaemonSetAssistanceAccel(benchmark::State& state) {
  Request request = OrbitdTestClient::request(Request::SET_ASSISTANCE_ACCEL);
  for (int i = 0; i < 10; ++i) {
    auto* sample = request.mutable_set_assistance_accel()->add_samples();
    sample->set_continuous_time_ns(1'000'000'000ull + i * 10'000'000ull);
    sample->set_x(0.01f * i);
    sample->set_y(-0.02f);
    sample->set_z(9.81f);
  }
  daemonRoundTrip(state, request);
}
BENCHMARK(BM_DaemonSetAssistanceAccel)->UseManualTime()->MinTime(0.4)->Repetitions(kRoundTripRuns);

// --- PVTM indications -----------------------------------------------------------

// Arg: offered epochs per second (ticks of 1 ms, each a burst of epochs).
void BM_PvtmIndications(benchmark::State& state) {
  const int64_t offered = state.range(0);
  const json scenario = {{"epochs", {{"rateHz", 1000}, {"burst", offered / 1000}, {"satellitesPerConstellation", 16}}},
                         {"power", {{"everyEpochs", 0}}}};
  auto daemon = startDaemon(scenario);
  if (!daemon) {
    state.SkipWithError("orbitd did not start");
    return;
  }
  // Each epoch's lag: its arrival against its GPS time (the engine stamps
  // the epoch from the system clock).
  std::mutex mutex;
  std::vector<double> lagMs;
  bool measuring = false;
  size_t measurements = 0, svInfo = 0;
  OrbitdTestClient client(true, {}, [&](const Indication& indication) {
    if (indication.type() != Indication::PVTM || !indication.has_fix()) return;
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto& time = indication.fix().time();
    const double epoch = static_cast<double>(time.gps_nano_seconds()) * 1e-9 + 315964800.0 - time.leap_seconds_from_gps_start();
    std::lock_guard<std::mutex> lock(mutex);
    if (!measuring) return;
    lagMs.push_back((now - epoch) * 1e3);
    measurements = indication.meas().meas_report().measurements_size();
    svInfo = indication.meas().sv_info_size();
  });
  if (!build(client)) {
    state.SkipWithError("no BUILD_DEVICE response");
    return;
  }
  Request report = OrbitdTestClient::request(Request::SET_PVTM_REPORT);
  report.mutable_set_pvtm_report()->set_report_pvt(true);
  report.mutable_set_pvtm_report()->set_report_measurement(true);
  report.mutable_set_pvtm_report()->set_report_sv_info(true);
  client.send(report);
  client.send(OrbitdTestClient::request(Request::START));
  if (!client.waitUntil([](const auto& t) { return t.indications.count(Indication::PVTM) > 0; })) {
    state.SkipWithError("no PVTM indication");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // warm up
  double seconds = 0;
  double cpuUs = 0;
  for (auto _ : state) {
    const double cpuBefore = cpuMicroseconds(daemon->daemonPid());
    {
      std::lock_guard<std::mutex> lock(mutex);
      measuring = true;
    }
    const auto begin = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    {
      std::lock_guard<std::mutex> lock(mutex);
      measuring = false;
    }
    cpuUs = cpuMicroseconds(daemon->daemonPid()) - cpuBefore;
    seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    state.SetIterationTime(seconds);
  }
  const long rss = residentKb(daemon->daemonPid());
  const bool alive = daemon->daemonRunning() && !client.tally().ended;
  client.send(OrbitdTestClient::request(Request::STOP));
  std::lock_guard<std::mutex> lock(mutex);
  const double delivered = static_cast<double>(lagMs.size()) / seconds;
  const double lagP99 = percentile(lagMs, 0.99);
  // The lag over the first and the last tenth of the window: a device queue
  // that backs up makes it grow.
  const size_t tenth = std::max<size_t>(1, lagMs.size() / 10);
  const std::vector<double> first(lagMs.begin(), lagMs.begin() + std::min(tenth, lagMs.size()));
  const std::vector<double> last(lagMs.end() - std::min(tenth, lagMs.size()), lagMs.end());
  const double growth = percentile(last, 0.5) - percentile(first, 0.5);
  // Kept up: the epochs did not pile up (the engine offers what it can
  // produce, at most the nominal rate).
  const bool keptUp = alive && !lagMs.empty() && lagP99 < 50 && growth < 20;
  state.counters["offered_per_s"] = static_cast<double>(offered);
  state.counters["delivered_per_s"] = delivered;
  state.counters["lag_growth_ms"] = growth;
  state.counters["lag_p50_ms"] = percentile(lagMs, 0.5);
  state.counters["lag_p99_ms"] = lagP99;
  state.counters["kept_up"] = keptUp ? 1 : 0;
  state.counters["measurements"] = static_cast<double>(measurements);
  state.counters["sv_info"] = static_cast<double>(svInfo);
  state.counters["rss_MB"] = rss / 1024.0;
  // The daemon's CPU time (all its threads, the simulated engine's
  // included) per indication that arrived in the window.
  state.counters["daemon_cpu_us_per_indication"] = lagMs.empty() ? 0 : cpuUs / static_cast<double>(lagMs.size());
}
BENCHMARK(BM_PvtmIndications)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(12000)
    ->Arg(16000)
    ->Arg(20000)
    ->Arg(22000)
    ->Arg(24000)
    ->Arg(32000)
    ->Arg(48000)
    ->Arg(64000)
    ->UseManualTime()
    ->Iterations(1);

// --- resident memory ------------------------------------------------------------

void BM_DaemonResidentMemory(benchmark::State& state) {
  const json scenario = {{"epochs", {{"rateHz", 10}, {"satellitesPerConstellation", 16}}}};
  for (auto _ : state) {
    auto daemon = startDaemon(scenario);
    if (!daemon) {
      state.SkipWithError("orbitd did not start");
      return;
    }
    OrbitdTestClient client;
    client.waitUntil([](const auto& t) { return t.indications.count(Indication::STATUS) > 0; });
    const long idle = residentKb(daemon->daemonPid());
    build(client);
    const long built = residentKb(daemon->daemonPid());
    Request report = OrbitdTestClient::request(Request::SET_PVTM_REPORT);
    report.mutable_set_pvtm_report()->set_report_pvt(true);
    report.mutable_set_pvtm_report()->set_report_measurement(true);
    report.mutable_set_pvtm_report()->set_report_sv_info(true);
    client.send(report);
    client.send(OrbitdTestClient::request(Request::START));
    client.waitUntil([](const auto& t) {
      return t.indications.count(Indication::PVTM) && t.indications.at(Indication::PVTM) >= 30;
    });
    const long session = residentKb(daemon->daemonPid());
    state.counters["idle_MB"] = idle / 1024.0;
    state.counters["built_MB"] = built / 1024.0;
    state.counters["session_MB"] = session / 1024.0;
  }
}
BENCHMARK(BM_DaemonResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
