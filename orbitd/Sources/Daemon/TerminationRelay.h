#pragma once

#include <functional>
#include <mutex>

// Hands the daemon's termination signals to the client manager, also one
// that comes while the manager is still being built: its service socket is
// up before the rest of it, so a client (or the service manager) may send
// SIGTERM in between. Such a signal waits until a handler is set, instead
// of being lost and leaving a daemon that no SIGTERM ends.
//
// Threads: signal() from the signal thread, set() and clear() from main.
class TerminationRelay {
 public:
  using Handler = std::function<void()>;

  // Runs the handler, or keeps the signal for the next set() (several kept
  // signals count once).
  void signal();
  // From now on signals go to `handler`; one kept so far goes at once, on
  // the calling thread.
  void set(Handler handler);
  // Signals are kept again (the target is going away).
  void clear();

 private:
  std::mutex fMutex;
  Handler fHandler;
  bool fPending = false;
};
