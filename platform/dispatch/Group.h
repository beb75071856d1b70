#pragma once

#include <cstdint>
#include <memory>

#include "platform/dispatch/Queue.h"

namespace platform::dispatch {

// A task group: counts work in flight and tells when it has all left.
// Group is a handle; copies refer to the same group. All members are safe
// to call from any thread.
class Group {
 public:
  struct State;

  Group();

  // One more unit of work in flight.
  void enter() const;
  // One unit of work has finished. A leave without a matching enter is a
  // programming error and ends the process with an assertion failure.
  void leave() const;

  // Enters, queues the task on the queue and leaves once it has run.
  void async(const Queue& queue, Task task) const;

  // Queues the task on the queue once no work is in flight: at once when
  // the group is empty now, else when the last leave comes. Every
  // notification registered while work is in flight becomes due at that
  // leave, in the order of registration.
  void notify(const Queue& queue, Task task) const;

  // Waits until no work is in flight, at most timeoutNs of real time
  // (kForever: no limit). True when the group became empty, false on
  // timeout. Must not be called from the queue that the work needs.
  bool wait(uint64_t timeoutNs = kForever) const;

 private:
  std::shared_ptr<State> fState;
};

}  // namespace platform::dispatch
