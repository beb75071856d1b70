#include "platform/system/SignalThread.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/log/Log.h"

extern char** environ;

using namespace platform::system;
using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 20s;  // generous: only reached when something is broken

// Records deliveries so a test can wait for them.
struct Deliveries {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<int, std::thread::id>> seen;

  SignalThread::Handler handler() {
    return [this](int signal) {
      std::lock_guard<std::mutex> lock(mutex);
      seen.emplace_back(signal, std::this_thread::get_id());
      changed.notify_all();
    };
  }
  bool waitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kWait, [&] { return seen.size() >= count; });
  }
};

struct sigaction currentAction(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action;
}

}  // namespace

TEST(SignalThread, HandlerRunsOnTheSignalThreadForRaiseAndKill) {
  SignalThread& signals = SignalThread::shared();
  Deliveries deliveries;
  ASSERT_TRUE(signals.install(SIGUSR1, deliveries.handler()));
  ASSERT_TRUE(signals.install(SIGUSR2, deliveries.handler()));
  EXPECT_TRUE(signals.isInstalled(SIGUSR1));

  ASSERT_EQ(raise(SIGUSR1), 0);
  ASSERT_TRUE(deliveries.waitFor(1));
  ASSERT_EQ(kill(getpid(), SIGUSR2), 0);
  ASSERT_TRUE(deliveries.waitFor(2));

  signals.uninstall(SIGUSR1);
  signals.uninstall(SIGUSR2);
  std::lock_guard<std::mutex> lock(deliveries.mutex);
  EXPECT_EQ(deliveries.seen[0].first, SIGUSR1);
  EXPECT_EQ(deliveries.seen[1].first, SIGUSR2);
  EXPECT_NE(deliveries.seen[0].second, std::this_thread::get_id());
  EXPECT_EQ(deliveries.seen[0].second, deliveries.seen[1].second);
}

TEST(SignalThread, InstallReplacesAndUninstallRestoresThePreviousDisposition) {
  SignalThread& signals = SignalThread::shared();
  ASSERT_EQ(signal(SIGUSR1, SIG_IGN), SIG_DFL);
  Deliveries first, second;
  ASSERT_TRUE(signals.install(SIGUSR1, first.handler()));
  ASSERT_TRUE(signals.install(SIGUSR1, second.handler()));
  raise(SIGUSR1);
  ASSERT_TRUE(second.waitFor(1));

  signals.uninstall(SIGUSR1);
  EXPECT_FALSE(signals.isInstalled(SIGUSR1));
  EXPECT_EQ(currentAction(SIGUSR1).sa_handler, SIG_IGN);
  raise(SIGUSR1);  // ignored again: neither handler runs, the process lives on
  signals.uninstall(SIGUSR1);  // not installed: nothing happens
  signal(SIGUSR1, SIG_DFL);
  EXPECT_TRUE(first.seen.empty());
  EXPECT_EQ(second.seen.size(), 1u);
}

TEST(SignalThread, RefusesSignalsThatCannotBeCaughtAndEmptyHandlers) {
  SignalThread& signals = SignalThread::shared();
  auto handler = [](int) {};
  for (int signal : {0, -1, SIGKILL, SIGSTOP, NSIG}) {
    SCOPED_TRACE(signal);
    EXPECT_FALSE(signals.install(signal, handler));
  }
  EXPECT_FALSE(signals.install(SIGUSR1, nullptr));
  EXPECT_FALSE(signals.isInstalled(SIGUSR1));
}

TEST(SignalThread, HandlerMayLogAndUninstallItself) {
  SignalThread& signals = SignalThread::shared();
  platform::log::Capture capture;
  Deliveries deliveries;
  ASSERT_TRUE(signals.install(SIGUSR1, [&](int signal) {
    platform::log::handle("com.lumaro.test", "signals").notice("handled %{public}d", signal);
    SignalThread::shared().uninstall(signal);
    deliveries.handler()(signal);
  }));
  raise(SIGUSR1);
  ASSERT_TRUE(deliveries.waitFor(1));
  EXPECT_FALSE(signals.isInstalled(SIGUSR1));
  EXPECT_TRUE(capture.contains("handled " + std::to_string(SIGUSR1)));
}

TEST(SignalThread, ForkedChildWithoutExecTakesTheDefaultAction) {
  SignalThread& signals = SignalThread::shared();
  Deliveries deliveries;
  ASSERT_TRUE(signals.install(SIGUSR1, deliveries.handler()));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    raise(SIGUSR1);  // no signal thread here: the default action ends the child
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  signals.uninstall(SIGUSR1);
  EXPECT_TRUE(WIFSIGNALED(status));
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGUSR1);
  }
  EXPECT_TRUE(deliveries.seen.empty()) << "the child's signal must not reach the parent";
}

// A real child process: started with posix_spawn, signalled with kill.
namespace {

struct ChildResult {
  int status = 0;
  std::string output;
};

ChildResult runChild(const char* mode, int signal) {
  ChildResult result;
  const char* binDir = std::getenv("LUMARO_BIN_DIR");
  if (binDir == nullptr) {
    ADD_FAILURE() << "LUMARO_BIN_DIR is not set";
    return result;
  }
  std::string program = std::string(binDir) + "/platform_system_signal_child";
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  char* argv[] = {program.data(), const_cast<char*>(mode), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    close(out[0]);
    return result;
  }
  // Read until "ready", then signal, then read to the end.
  bool signalled = false;
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  for (;;) {
    if (!signalled && result.output.find("ready\n") != std::string::npos) {
      kill(pid, signal);
      signalled = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "child did not finish; output: " << result.output;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fd{out[0], POLLIN, 0};
    if (poll(&fd, 1, 1000) <= 0) continue;
    char buffer[256];
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  waitpid(pid, &result.status, 0);
  return result;
}

}  // namespace

TEST(SignalThread, ChildProcessesKeepTheDefaultDispositionOfSignalsNotInstalled) {
  // The parent catching SIGTERM must not change what its exec'd children do.
  SignalThread& signals = SignalThread::shared();
  ASSERT_TRUE(signals.install(SIGTERM, [](int) {}));

  struct Case {
    const char* mode;
    bool diesBySigterm;
    const char* output;
  };
  const std::vector<Case> cases = {
      {"idle", true, "ready\n"},
      {"int-only", true, "ready\n"},
      {"term", false, "ready\nhandled 15\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ChildResult child = runChild(c.mode, SIGTERM);
    EXPECT_EQ(child.output, c.output);
    if (c.diesBySigterm) {
      ASSERT_TRUE(WIFSIGNALED(child.status)) << child.status;
      EXPECT_EQ(WTERMSIG(child.status), SIGTERM);
    } else {
      ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
      EXPECT_EQ(WEXITSTATUS(child.status), 0);
    }
  }
  signals.uninstall(SIGTERM);
}
