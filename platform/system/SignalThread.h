#pragma once

#include <functional>

// Signal handling on a dedicated thread.
//
// For an installed signal a minimal async-signal-safe catcher only records
// the signal number in a pipe; the process-wide signal thread reads it and
// runs the installed handler there, so handlers never run in signal context
// and may log, lock and queue work freely. Signals that are not installed
// keep whatever disposition they have (by default SIGTERM ends the process).
//
// Why a catcher and not a blocked mask with sigwait/signalfd: a mask must be
// set in every thread before any other thread starts, and it is inherited by
// children across exec, which would leave them deaf to SIGTERM. A caught
// signal is reset to its default in an exec'd child, and reaches the signal
// thread whichever thread it interrupted. The catcher is installed with
// SA_RESTART, so interrupted system calls of other threads resume.
//
// Signals that arrive faster than the thread runs may be coalesced, as the
// kernel coalesces pending signals. In a child forked without exec there is
// no signal thread: an installed signal takes its default action there.
namespace platform::system {

class SignalThread {
 public:
  using Handler = std::function<void(int signal)>;

  // The process-wide signal thread (started on the first install, never
  // stopped).
  static SignalThread& shared();

  // Runs `handler` on the signal thread for every delivery of `signal` from
  // now on, replacing an earlier handler of that signal. Returns false for
  // a signal that cannot be caught (SIGKILL, SIGSTOP, an invalid number) or
  // an empty handler. Any thread.
  bool install(int signal, Handler handler);

  // Restores the disposition the signal had before its first install and
  // forgets the handler. When called off the signal thread it returns only
  // after a running handler of this signal has finished, so the handler's
  // captures may be destroyed afterwards. Any thread, also from a handler.
  void uninstall(int signal);

  bool isInstalled(int signal) const;

  SignalThread(const SignalThread&) = delete;
  SignalThread& operator=(const SignalThread&) = delete;

 private:
  SignalThread();
  ~SignalThread() = default;  // never destroyed
  struct State;
  State* fState;
};

}  // namespace platform::system
