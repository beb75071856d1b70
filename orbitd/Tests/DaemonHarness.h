#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "orbitd/Tests/TempDirectory.h"

// The real build/bin/orbitd in a system root of its own: a device identity,
// an identity registry that entitles processes of this user (the test and
// orbitctl run from the build), the simulated engine at the Tarnik-2
// library path, a pseudo-terminal as the receiver's serial device, and the
// daemon's log in a file. Clients are build/bin/orbitctl runs.
class DaemonHarness {
 public:
  static std::filesystem::path binDir() {
    const char* dir = std::getenv("LUMARO_BIN_DIR");
    return dir ? dir : ORBITD_TEST_BIN_DIR;
  }
  static std::filesystem::path libDir() {
    const char* dir = std::getenv("LUMARO_LIB_DIR");
    return dir ? dir : ORBITD_TEST_LIB_DIR;
  }

  explicit DaemonHarness(int32_t hardware = 1, nlohmann::json preferences = nlohmann::json::object(),
                         nlohmann::json scenario = nlohmann::json::object()) {
    namespace fs = std::filesystem;
    fs::create_directories(fRoot / "var/db/orbitd");
    fs::create_directories(fRoot / "dev");
    fRoot.write("etc/lumaro/device.json",
                nlohmann::json{{"BoardNumber", hardware}, {"DeviceClass", "Halvin"}}.dump());
    setIdentities(nlohmann::json::array({{{"uid", static_cast<int>(::geteuid())},
                                          {"signingIdentifier", "com.orvane.positioning"},
                                          {"entitlements", {{"com.orvane.orbitd", true}}}}}));
    const fs::path prefs = ::geteuid() == 0 ? "root/lumaro/preferences/orbitd.plist"
                                             : "var/user/lumaro/preferences/orbitd.plist";
    fRoot.write(prefs.string(), preferences.dump());
    ::chmod((fRoot.path() / prefs).c_str(), 0644);
    fs::create_directories(fRoot / "usr/lib");
    // At every family's library path, so any hardware number builds it.
    for (const char* name : {"libtarnik2.so", "libtarnik3.so", "libtarnik6.so", "libquillo.so"})
      fs::copy_file(libDir() / "libgnsssim.so", fRoot / "usr/lib" / name);
    fRoot.write("scenario.json", scenario.dump());
    int terminal = -1;
    char name[128] = {};
    if (::openpty(&fPtyMaster, &terminal, name, nullptr, nullptr) == 0) {
      ::close(terminal);
      fs::create_symlink(name, fRoot / "dev/cu.gps");
    }
  }

  ~DaemonHarness() {
    if (fDaemon > 0) {
      ::kill(fDaemon, SIGKILL);
      ::waitpid(fDaemon, nullptr, 0);
    }
    for (pid_t pid : fClients) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    killOtherDaemons();
    if (fPtyMaster >= 0) ::close(fPtyMaster);
  }

  // Declares the GNSS control driver's stand-in in the root (before
  // startDaemon): GPIO levels and time-mark strobes then succeed.
  void addControlDriver() { fRoot.write("dev/gnss-control", ""); }

  // The diagnostic reports written in the root, as parsed JSON.
  std::vector<nlohmann::json> diagnosticReports() const {
    std::vector<nlohmann::json> reports;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fRoot / "var/log/lumaro/reports", error)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      reports.push_back(nlohmann::json::parse(readFile(entry.path()), nullptr, false));
    }
    return reports;
  }

  // Replaces the identity registry's entries.
  void setIdentities(const nlohmann::json& identities) {
    const auto path = fRoot.write("etc/lumaro/identities/clients.json",
                                  nlohmann::json{{"identities", identities}}.dump());
    ::chmod(path.c_str(), 0644);
  }

  // A copy of orbitctl at a system path inside the root, so the registry
  // can name it by executable.
  std::filesystem::path installClient(const std::string& systemPath) {
    const std::filesystem::path target = fRoot / systemPath.substr(1);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(binDir() / "orbitctl", target);
    ::chmod(target.c_str(), 0755);
    return target;
  }

  std::vector<std::string> environment() const {
    std::vector<std::string> entries{
        "LUMARO_ROOT=" + fRoot.path().string(), "LUMARO_LOG_FILE=" + logPath().string(), "LUMARO_LOG_DEBUG=1",
        "LUMARO_LOG_STDERR=0", "GNSSSIM_SCENARIO=" + (fRoot / "scenario.json").string(),
        "GNSSSIM_TRACE=" + tracePath().string(), "ASAN_OPTIONS=detect_leaks=0"};
    entries.insert(entries.end(), fExtraEnvironment.begin(), fExtraEnvironment.end());
    return entries;
  }
  // An entry ("NAME=value") for the processes started after this call; it
  // overrides the defaults above.
  void addEnvironment(std::string entry) { fExtraEnvironment.push_back(std::move(entry)); }

  void startDaemon() { fDaemon = spawn({(binDir() / "orbitd").string()}, "/dev/null"); }
  // Another daemon in the same root, its log in `log`, with the `extra`
  // environment entries; with `activationSocket` >= 0, that socket is handed
  // to it as the service manager does (descriptor 3, LISTEN_FDS=1,
  // LISTEN_PID its pid). Ended with the harness unless waitOtherDaemon saw
  // it end.
  pid_t startOtherDaemon(const std::filesystem::path& log, const std::vector<std::string>& extra = {},
                         int activationSocket = -1) {
    const std::vector<std::string> saved = fExtraEnvironment;
    fExtraEnvironment.push_back("LUMARO_LOG_FILE=" + log.string());
    fExtraEnvironment.insert(fExtraEnvironment.end(), extra.begin(), extra.end());
    const pid_t pid = spawn({(binDir() / "orbitd").string()}, "/dev/null", false, activationSocket);
    fExtraEnvironment = saved;
    if (pid > 0) fOtherDaemons.push_back(pid);
    return pid;
  }
  // The other daemon's exit status once it has ended (nullopt on time-out).
  std::optional<int> waitOtherDaemon(pid_t pid, double seconds = 30) {
    std::optional<int> status = waitExit(pid, seconds);
    if (status) std::erase(fOtherDaemons, pid);
    return status;
  }
  // Ends the other daemons still running.
  void killOtherDaemons() {
    for (pid_t pid : fOtherDaemons) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    fOtherDaemons.clear();
  }

  // Runs a client to its end; returns its exit status (-1 on time-out) and
  // leaves its output in `output`.
  int runClient(const std::vector<std::string>& args, std::vector<nlohmann::json>& output,
                const std::filesystem::path& executable = {}, std::string* errors = nullptr) {
    const std::filesystem::path out = fRoot / ("client" + std::to_string(++fClientRuns) + ".out");
    const std::filesystem::path err = out.string() + ".err";
    std::vector<std::string> argv{executable.empty() ? (binDir() / "orbitctl").string() : executable.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = spawn(argv, out, false, -1, errors ? err : std::filesystem::path());
    const std::optional<int> status = waitExit(pid, 60);
    if (!status) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    output = readLines(out);
    if (errors) *errors = readFile(err);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

  // A client that keeps running (with --hold, until stopClient); its output
  // is read with readLines(path).
  pid_t startClient(const std::vector<std::string>& args, std::filesystem::path& out,
                    const std::filesystem::path& executable = {}) {
    out = fRoot / ("client" + std::to_string(++fClientRuns) + ".out");
    std::vector<std::string> argv{executable.empty() ? (binDir() / "orbitctl").string() : executable.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = spawn(argv, out, /*holdStdin=*/true);
    fClients.push_back(pid);
    return pid;
  }

  static std::vector<nlohmann::json> readLines(const std::filesystem::path& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty()) lines.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    return lines;
  }

  // Waits (polling, up to `seconds`) for a condition.
  static bool waitFor(const std::function<bool()>& condition, double seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
  }

  bool waitForSocket() const {
    return waitFor([&] { return std::filesystem::exists(socketPath()); });
  }
  bool waitForLog(const std::string& text, double seconds = 30) const {
    return waitFor([&] { return log().find(text) != std::string::npos; }, seconds);
  }

  // The daemon's exit status, once it has ended (nullopt on time-out).
  std::optional<int> waitDaemonExit(double seconds = 30) {
    std::optional<int> status = waitExit(fDaemon, seconds);
    if (status) fDaemon = -1;
    return status;
  }
  pid_t daemonPid() const { return fDaemon; }
  // False once the daemon has ended, also while it waits to be reaped (a
  // zombie, which kill(pid, 0) still reaches). WNOWAIT leaves it unreaped,
  // so waitDaemonExit still gets its status.
  bool daemonRunning() const {
    if (fDaemon <= 0) return false;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(fDaemon), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }
  void signalDaemon(int signal) const { ::kill(fDaemon, signal); }
  // A field of the daemon's /proc status in KiB ("VmRSS", "VmHWM"), 0 when
  // unreadable.
  long daemonStatusKb(const std::string& field) const {
    std::ifstream status("/proc/" + std::to_string(fDaemon) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
  }

  std::string log() const { return readFile(logPath()); }
  // Position of `text` in the log, or npos.
  size_t logPosition(const std::string& text) const { return log().find(text); }
  std::vector<nlohmann::json> trace() const { return readLines(tracePath()); }
  // The names of the engine operations the daemon called, in order.
  std::vector<std::string> engineCalls() const {
    std::vector<std::string> names;
    for (const auto& entry : trace())
      if (entry.is_object() && entry.value("kind", "") == "call") names.push_back(entry.value("name", ""));
    return names;
  }

  std::filesystem::path socketPath() const { return fRoot / "var/run/lumaro/ipc/com.orvane.orbitd"; }
  std::filesystem::path logPath() const { return fRoot / "daemon.log"; }
  std::filesystem::path tracePath() const { return fRoot / "trace.jsonl"; }
  const TempDirectory& root() const { return fRoot; }

 private:
  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::optional<int> waitExit(pid_t pid, double seconds) const {
    std::optional<int> result;
    waitFor(
        [&] {
          int status = 0;
          if (::waitpid(pid, &status, WNOHANG) == pid) result = status;
          return result.has_value();
        },
        seconds);
    return result;
  }

  pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& out, bool holdStdin = false,
              int activationSocket = -1, const std::filesystem::path& err = {}) {
    std::vector<std::string> env = environment();
    int stdinPipe[2] = {-1, -1};
    if (holdStdin && ::pipe(stdinPipe) != 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Ends with a test process that died: left running, it would keep the
      // test's standard error open, and the run would wait for it.
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::close(fd);
      }
      if (!err.empty()) {
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errFd >= 0) {
          ::dup2(errFd, 2);
          ::close(errFd);
        }
      }
      if (holdStdin) {
        ::dup2(stdinPipe[0], 0);
        ::close(stdinPipe[0]);
        ::close(stdinPipe[1]);
      }
      for (const std::string& entry : env) ::putenv(const_cast<char*>(entry.c_str()));
      if (activationSocket >= 0) {
        if (activationSocket != 3) {
          ::dup2(activationSocket, 3);
        } else {
          ::fcntl(3, F_SETFD, 0);
        }
        ::setenv("LISTEN_FDS", "1", 1);
        ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
      }
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    if (holdStdin) {
      ::close(stdinPipe[0]);
      fHeldStdin.push_back(stdinPipe[1]);
    }
    return pid;
  }

 public:
  // Ends every held client by closing its standard input.
  void releaseClients() {
    for (int fd : fHeldStdin) ::close(fd);
    fHeldStdin.clear();
  }

 private:
  TempDirectory fRoot;
  int fPtyMaster = -1;
  pid_t fDaemon = -1;
  std::vector<pid_t> fClients;
  std::vector<pid_t> fOtherDaemons;
  std::vector<int> fHeldStdin;
  std::vector<std::string> fExtraEnvironment;
  int fClientRuns = 0;
};

// Reading orbitctl's output lines.
namespace daemon_test {

inline int exitCodeOf(const std::optional<int>& status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

inline std::vector<nlohmann::json> responsesIn(const std::vector<nlohmann::json>& lines) {
  std::vector<nlohmann::json> out;
  for (const auto& line : lines)
    if (line.contains("response")) out.push_back(line["response"]);
  return out;
}

inline std::vector<nlohmann::json> indicationsIn(const std::vector<nlohmann::json>& lines, const std::string& type) {
  std::vector<nlohmann::json> out;
  for (const auto& line : lines)
    if (line.contains("indication") && line["indication"].value("type", "") == type) out.push_back(line["indication"]);
  return out;
}

// The last result per request type.
inline std::map<std::string, std::string> resultsIn(const std::vector<nlohmann::json>& lines) {
  std::map<std::string, std::string> results;
  for (const auto& response : responsesIn(lines))
    results[response.value("request_type", "")] = response.value("result_code", "");
  return results;
}

inline size_t countOf(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// A 64-bit field of the JSON form (a string there) or a plain number.
inline uint64_t uint64Of(const nlohmann::json& value) {
  if (value.is_string()) return std::stoull(value.get<std::string>());
  return value.is_number() ? value.get<uint64_t>() : 0;
}

// The continuous clock (nanoseconds, counting sleep), as the daemon reads it.
inline uint64_t continuousNowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace daemon_test
