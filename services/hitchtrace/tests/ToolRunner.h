#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Runs the real hitchtrace executable in a temporary system root and
// collects what it wrote and how it ended.
namespace hitchtrace::testing {

struct ToolResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

class TempRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "hitchtrace-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fRoot = pattern;
    // Other users must reach the root for the tests that drop privileges.
    std::filesystem::permissions(fRoot, std::filesystem::perms(0755));
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(fRoot, ec);
  }

  const std::filesystem::path& root() const { return fRoot; }
  std::filesystem::path at(const std::string& systemPath) const { return fRoot / systemPath.substr(1); }

  static std::string tool() {
    const char* dir = std::getenv("LUMARO_BIN_DIR");
    return std::string(dir ? dir : ".") + "/hitchtrace";
  }
  static bool isRoot() { return geteuid() == 0; }
  // Whether run(..., asUser=true) runs the tool as another user: as root
  // through setpriv, otherwise the test already is another user.
  static bool canRunAsUser() { return !isRoot() || access("/usr/bin/setpriv", X_OK) == 0; }

  // Runs the tool with args, in the root's directory; asUser drops to
  // "nobody" first (only possible when the test runs as root).
  ToolResult run(const std::vector<std::string>& args, bool asUser = false,
                 const std::string& input = "") {
    std::vector<std::string> argv;
    // The other user logs to a file of its own that it may write.
    std::filesystem::path logFile = fRoot / ".log";
    if (asUser && isRoot()) {
      argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
      logFile = fRoot / ".log-other-user";
      writeFile(logFile, "");
      std::filesystem::permissions(logFile, std::filesystem::perms(0666));
    }
    argv.push_back(tool());
    argv.insert(argv.end(), args.begin(), args.end());
    const auto outPath = fRoot / ".stdout", errPath = fRoot / ".stderr", inPath = fRoot / ".stdin";
    writeFile(inPath, input);
    pid_t pid = fork();
    if (pid == 0) {
      int in = open(inPath.c_str(), O_RDONLY);
      int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (chdir(fRoot.c_str()) != 0) _exit(126);
      setenv("LUMARO_ROOT", fRoot.c_str(), 1);
      setenv("LUMARO_LOG_STDERR", "0", 1);
      setenv("LUMARO_LOG_FILE", logFile.c_str(), 1);
      setenv("TZ", "UTC", 1);
      // A tool that hangs (on a FIFO, say) is killed rather than hanging the
      // test; the timer outlives exec.
      alarm(120);
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ToolResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
  }

  std::string log() const { return readFile(fRoot / ".log"); }

  void setTraceState(int state) {
    writeFile(at("/var/run/kerntrace/kerntrace.state"), std::to_string(state) + "\n");
  }

 private:
  std::filesystem::path fRoot;
};

#define REQUIRE_ROOT()                                                          \
  do {                                                                          \
    if (!isRoot()) GTEST_SKIP() << "needs the effective user 0";                \
  } while (0)

}  // namespace hitchtrace::testing
