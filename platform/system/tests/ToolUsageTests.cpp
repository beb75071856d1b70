// The project's own command-line tools, run as built: --help prints the
// usage on standard output and exits 0; bad arguments print the usage on
// standard error, exit 64 and do nothing else.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

// Runs `tool` from the build's bin folder (a path: from the source tree)
// with a root of its own; a tool that has not ended after 30 s is killed
// and counts as a failure.
Outcome run(const TempDir& dir, const std::string& tool, const std::vector<std::string>& args) {
  const char* bin = std::getenv("LUMARO_BIN_DIR");
  const char* source = std::getenv("LUMARO_SOURCE_DIR");
  const std::string program = tool.find('/') != std::string::npos
                                  ? (std::filesystem::path(source ? source : ".") / tool).string()
                                  : (std::filesystem::path(bin ? bin : "bin") / tool).string();
  const auto out = dir.path() / "out", err = dir.path() / "err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("LUMARO_ROOT", dir.path().c_str(), 1);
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
    {"lessonsnap-client", {"bogus"}},
    {"signonplug-driver", {"module.so"}},
    {"evalhost", {"plugin.so"}},
    {"effecthost", {}},
    {"platform_system_signal_child", {"bogus"}},
    {"scripts/demo", {"bogus"}},
    {"scripts/setup", {"bogus"}},
    {"scripts/fuzz", {"bogus"}},
};

TEST(ToolUsageTest, HelpPrintsTheUsageAndBadArgumentsExit64) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    {
      TempDir dir;
      const Outcome help = run(dir, tool.name, {"--help"});
      EXPECT_EQ(help.status, 0) << help.err;
      EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
    }
    TempDir dir;
    const Outcome bad = run(dir, tool.name, tool.badArguments);
    EXPECT_EQ(bad.status, 64) << bad.out << bad.err;
    EXPECT_NE(bad.err.find("usage: "), std::string::npos) << bad.err;
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "out" && name != "err") made.push_back(name);
    }
    EXPECT_TRUE(made.empty()) << made.front();
  }
}

}  // namespace
