// The project's own programs, run as built: --help prints the usage on
// standard output and exits 0; bad arguments print the usage on standard
// error, exit 64 and do nothing else. Daemons follow the same rule and take
// no other argument. Clients that find no service say why, with the socket
// they tried and what to do.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/tests/TempDir.h"

namespace {

struct Outcome {
  int status = -1;  // exit status; -1 when killed or not ended
  std::string out;
  std::string err;
};

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::filesystem::path binDir() {
  const char* bin = std::getenv("LUMARO_BIN_DIR");
  return bin ? bin : "bin";
}

// Runs `tool` from the build's bin folder (a path: from the source tree)
// in `dir`, with `dir` as its root unless `withRoot` is false (then without
// LUMARO_ROOT); a tool that has not ended after 30 s is killed and counts as
// a failure.
Outcome run(const TempDir& dir, const std::string& tool, const std::vector<std::string>& args,
            bool withRoot = true) {
  const char* source = std::getenv("LUMARO_SOURCE_DIR");
  const std::string program = tool.find('/') != std::string::npos
                                  ? (std::filesystem::path(source ? source : ".") / tool).string()
                                  : (binDir() / tool).string();
  const auto out = dir.path() / "out", err = dir.path() / "err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (withRoot) {
      ::setenv("LUMARO_ROOT", dir.path().c_str(), 1);
    } else {
      ::unsetenv("LUMARO_ROOT");
    }
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_PID");
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Outcome result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

struct Tool {
  const char* name;
  std::vector<std::string> badArguments;
  int helpStatus = 0;  // hitchtrace answers every option it lacks, --help too, with 64
};

// Each with arguments it cannot take; relative paths land in the run's
// own directory, where nothing may appear.
const std::vector<Tool> kTools = {
    {"orbitctl", {"--bogus"}},
    {"orbitd_nvstore_tool", {"store.bin", "bogus"}},
    {"orbitd_vendorlog_tool", {"--dir", "logs", "--lines"}},
    {"orbitd_protolog_tool", {"--dir", "logs", "--records", "many"}},
    {"zyphlink-send", {"--bogus", "com.test.none"}},
    {"zyphlink-echo", {}},
    {"fontclient", {"noSuchMethod:"}},
    {"glyphclient", {"listen", "many"}},
    {"consentctl", {"bogus", "x"}},
    {"consent-call", {"--bogus", "get-request-info", "r"}},
    {"consent-store-writer", {"store", "-3"}},
    {"consent-impostor", {"bogus"}},
    {"lessonsnap-client", {"bogus"}},
    {"signonplug-driver", {"module.so"}},
    {"evalhost", {"plugin.so"}},
    {"effecthost", {}},
    {"platform_system_signal_child", {"bogus"}},
    // Daemons and the host app take no arguments.
    {"orbitd", {"--bogus"}},
    {"consentd", {"bogus"}},
    {"glyphd", {"--bogus"}},
    {"glyphkeeper", {"bogus"}},
    {"tallyrunner", {"--bogus"}},
    {"lessonsnapd", {"--bogus"}},
    {"prismal-renderserver", {"--bogus"}},
    {"appgenred", {"--bogus"}},
    {"lexicond", {"--bogus"}},
    {"shaderbuildd", {"--bogus"}},
    {"gifpickerhost", {"--bogus"}},
    {"hitchtrace", {"bogus"}, 64},
    {"scripts/demo", {"bogus"}},
    {"scripts/setup", {"bogus"}},
    {"scripts/fuzz", {"bogus"}},
};

// What a run made in its directory besides its captured output.
std::vector<std::string> madeIn(const TempDir& dir) {
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name != "out" && name != "err") made.push_back(name);
  }
  return made;
}

TEST(ToolUsageTest, HelpPrintsTheUsageAndBadArgumentsExit64) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    {
      TempDir dir;
      const Outcome help = run(dir, tool.name, {"--help"});
      EXPECT_EQ(help.status, tool.helpStatus) << help.err;
      const std::string& usage = tool.helpStatus == 0 ? help.out : help.err;
      EXPECT_NE(usage.find("usage:"), std::string::npos) << help.out << help.err;
      if (tool.helpStatus == 0) EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
      const std::vector<std::string> made = madeIn(dir);
      EXPECT_TRUE(made.empty()) << made.front();
    }
    TempDir dir;
    const Outcome bad = run(dir, tool.name, tool.badArguments);
    EXPECT_EQ(bad.status, 64) << bad.out << bad.err;
    EXPECT_NE(bad.err.find("usage:"), std::string::npos) << bad.err;
    const std::vector<std::string> made = madeIn(dir);
    EXPECT_TRUE(made.empty()) << made.front();
  }
}

// Numbers that are not whole numbers in range, and names the protocol does
// not have, are usage errors: at once, before any connection or wait.
TEST(ToolUsageTest, BadNumbersAndNamesAreUsageErrors) {
  struct Case {
    const char* tool;
    std::vector<std::string> arguments;
    const char* why;  // on standard error
  };
  const std::vector<Case> cases = {
      {"orbitctl", {"--timeout", "x"}, "--timeout takes"},
      {"orbitctl", {"--timeout", "0"}, "--timeout takes"},
      {"orbitctl", {"--timeout", "inf"}, "--timeout takes"},
      {"orbitctl", {"--count", "abc"}, "--count takes"},
      {"orbitctl", {"--count", "-1"}, "--count takes"},
      {"orbitctl", {"--count", "3x"}, "--count takes"},
      {"orbitctl", {"--gap-ms", "1.5"}, "--gap-ms takes"},
      {"orbitctl", {"--time-ns", "-5"}, "--time-ns takes"},
      {"orbitctl", {"--time-ns", "99999999999999999999999"}, "--time-ns takes"},
      {"orbitctl", {"--await-fixes", "0"}, "--await-fixes takes"},
      {"orbitctl", {"--await-fixes", "two"}, "--await-fixes takes"},
      {"orbitctl", {"--wait-indication", "NOPE"}, "unknown indication type NOPE"},
      {"orbitctl", {"--await-indication", "NOPE"}, "unknown indication type NOPE"},
      {"lessonsnap-client", {"screenshot", "abc", "10"}, "WIDTH and HEIGHT must be numbers"},
      {"lessonsnap-client", {"screenshot", "10", "10px"}, "WIDTH and HEIGHT must be numbers"},
      {"lessonsnap-client", {"app", "com.example.app", "--bogus"}, "unknown app option --bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments.front() + " " + c.arguments.back());
    TempDir dir;
    const Outcome outcome = run(dir, c.tool, c.arguments);
    EXPECT_EQ(outcome.status, 64) << outcome.out << outcome.err;
    EXPECT_NE(outcome.err.find(c.why), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("usage: "), std::string::npos) << outcome.err;
  }
}

// A socket left by a service that ended: the client says that nothing
// listens there and that the service must be started again.
TEST(ToolUsageTest, ClientFindingAStaleSocketSaysTheServiceEnded) {
  TempDir dir;
  const std::filesystem::path socket = dir.path() / "var/run/lumaro/ipc/com.orvane.orbitd";
  std::filesystem::create_directories(socket.parent_path());
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // bound, never listening: as one whose owner has gone
  }
  const Outcome outcome = run(dir, "orbitctl", {"--timeout", "20", R"({"type":"BUILD_DEVICE"})"});
  EXPECT_EQ(outcome.status, 3) << outcome.err;
  EXPECT_NE(outcome.err.find("cannot reach com.orvane.orbitd at " + socket.string() +
                             ": no such service (Connection refused)"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("nothing listens on it: the service has ended; start it again"), std::string::npos)
      << outcome.err;
}

// The table above names every program the build puts in its bin folder.
TEST(ToolUsageTest, EveryBuiltProgramIsChecked) {
  std::set<std::string> checked;
  for (const Tool& tool : kTools) checked.insert(tool.name);
  size_t programs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(binDir())) {
    if (!entry.is_regular_file() || ::access(entry.path().c_str(), X_OK) != 0) continue;
    ++programs;
    EXPECT_TRUE(checked.contains(entry.path().filename().string())) << entry.path();
  }
  EXPECT_GT(programs, 0u);
}

// Daemons list the environment they read with their usage.
TEST(ToolUsageTest, DaemonHelpNamesTheEnvironment) {
  for (const char* daemon : {"orbitd", "consentd", "glyphd", "glyphkeeper", "tallyrunner", "lessonsnapd",
                             "prismal-renderserver", "appgenred", "lexicond", "shaderbuildd", "gifpickerhost"}) {
    SCOPED_TRACE(daemon);
    TempDir dir;
    const Outcome help = run(dir, daemon, {"--help"});
    EXPECT_NE(help.out.find("LUMARO_ROOT"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("LUMARO_LOG_STDERR"), std::string::npos) << help.out;
  }
}

// Without LUMARO_ROOT, on a machine without the IPC runtime folder, a
// daemon says that LUMARO_ROOT is missing and makes nothing under "/".
TEST(ToolUsageTest, DaemonWithoutRootOrRuntimeFolderNamesLumaroRoot) {
  const std::filesystem::path runtime = "/var/run/lumaro/ipc";
  std::error_code error;
  if (std::filesystem::exists(runtime, error)) GTEST_SKIP() << runtime << " exists on this machine";
  for (const char* daemon : {"orbitd", "consentd", "glyphd", "glyphkeeper", "tallyrunner", "lessonsnapd",
                             "prismal-renderserver", "appgenred", "lexicond", "shaderbuildd"}) {
    SCOPED_TRACE(daemon);
    TempDir dir;
    const Outcome outcome = run(dir, daemon, {}, false);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find(runtime.string() + " does not exist and LUMARO_ROOT is not set"), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(runtime, error));
  }
}

// With no service running in the root, each client says which socket it
// tried, the layer's reason and what to do, and fails.
TEST(ToolUsageTest, ClientsWithoutTheirServiceSayWhyAndWhatToDo) {
  struct Client {
    const char* name;
    std::vector<std::string> arguments;
    const char* service;
  };
  const std::vector<Client> clients = {
      {"orbitctl", {"--timeout", "20", R"({"type":"BUILD_DEVICE"})"}, "com.orvane.orbitd"},
      {"consentctl", {"call", "resetAccountWithType:", "1"}, "com.orvane.consentd"},
      {"fontclient", {"knownFontProviders:"}, "com.orvane.Glyphcast.glyphkeeper"},
      {"glyphclient", {"checkin"}, "com.orvane.glyphd"},
      {"glyphclient", {"call", "checkin:"}, "com.orvane.glyphd"},
      {"lessonsnap-client", {"date"}, "com.orvane.Lessonry.lessonsnapd"},
      {"zyphlink-send", {"com.test.none", "{}"}, "com.test.none"},
      {"zyphlink-send", {"--reply", "com.test.none", "{}"}, "com.test.none"},
  };
  for (const Client& client : clients) {
    SCOPED_TRACE(client.name + (" " + client.arguments.front()));
    TempDir dir;
    const Outcome outcome = run(dir, client.name, client.arguments);
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.status, -1) << "did not end";
    const std::string socket = (dir.path() / "var/run/lumaro/ipc" / client.service).string();
    EXPECT_NE(outcome.err.find("cannot reach " + std::string(client.service) + " at " + socket +
                               ": "),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("no such service (No such file or directory)"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("start the service first, or set LUMARO_ROOT"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("LUMARO_ROOT is " + dir.path().string()), std::string::npos) << outcome.err;
  }
}

}  // namespace
