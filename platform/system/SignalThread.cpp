#include "platform/system/SignalThread.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/system/SystemLog.h"

namespace platform::system {
namespace {

// Read by the catcher, so plain values set once before any catcher exists.
int gWriteFd = -1;
pid_t gOwnerPid = 0;

// The catcher: async-signal-safe calls only. In a child forked without exec
// the signal thread does not exist; there the signal takes its default
// action, as in a process that never installed it.
extern "C" void catchSignal(int signal) {
  const int savedErrno = errno;
  if (::getpid() != gOwnerPid) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);  // delivered when this catcher returns
  } else {
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t written = ::write(gWriteFd, &byte, 1);  // full pipe: coalesced
  }
  errno = savedErrno;
}

}  // namespace

struct SignalThread::State {
  struct Entry {
    Handler handler;
    struct sigaction previous {};
  };

  std::mutex mutex;
  std::condition_variable finished;
  std::map<int, Entry> entries;
  int running = 0;  // the signal whose handler runs now, 0 for none
  int readFd = -1;
  std::thread::id threadId;

  void run() {
    for (;;) {
      unsigned char byte = 0;
      ssize_t n = ::read(readFd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        systemLog().fault("signal thread,read failed,%{public}d", errno);
        return;
      }
      const int signal = byte;
      Handler handler;
      {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = entries.find(signal);
        if (it == entries.end()) continue;  // uninstalled after it was caught
        handler = it->second.handler;
        running = signal;
      }
      handler(signal);
      {
        std::lock_guard<std::mutex> lock(mutex);
        running = 0;
      }
      finished.notify_all();
    }
  }
};

SignalThread& SignalThread::shared() {
  static SignalThread* instance = new SignalThread();  // never destroyed
  return *instance;
}

SignalThread::SignalThread() : fState(new State()) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    systemLog().fault("signal thread,pipe failed,%{public}d", errno);
    platform::log::assertionFailure(systemLog(), __FILE__, __LINE__, __func__);
  }
  // The catcher must never block; the thread blocks on its reads.
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  fState->readFd = fds[0];
  gWriteFd = fds[1];
  gOwnerPid = ::getpid();
  std::thread thread([state = fState] { state->run(); });
  fState->threadId = thread.get_id();
  thread.detach();
}

bool SignalThread::install(int signal, Handler handler) {
  if (signal <= 0 || signal >= NSIG || signal == SIGKILL || signal == SIGSTOP || !handler) {
    return false;
  }
  std::lock_guard<std::mutex> lock(fState->mutex);
  auto it = fState->entries.find(signal);
  if (it != fState->entries.end()) {
    it->second.handler = std::move(handler);
    return true;
  }
  State::Entry& entry = fState->entries[signal];
  entry.handler = std::move(handler);
  struct sigaction action {};
  action.sa_handler = catchSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(signal, &action, &entry.previous) != 0) {
    fState->entries.erase(signal);
    return false;
  }
  systemLog().debug("signal thread,install,%{public}d", signal);
  return true;
}

void SignalThread::uninstall(int signal) {
  std::unique_lock<std::mutex> lock(fState->mutex);
  auto it = fState->entries.find(signal);
  if (it == fState->entries.end()) return;
  ::sigaction(signal, &it->second.previous, nullptr);
  fState->entries.erase(it);
  systemLog().debug("signal thread,uninstall,%{public}d", signal);
  if (std::this_thread::get_id() != fState->threadId) {
    fState->finished.wait(lock, [&] { return fState->running != signal; });
  }
}

bool SignalThread::isInstalled(int signal) const {
  std::lock_guard<std::mutex> lock(fState->mutex);
  return fState->entries.count(signal) != 0;
}

}  // namespace platform::system
