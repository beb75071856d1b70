/*
 * Replays timer deadlines one at a time: advance moves the manual clock to the next deadline, lets
 * TimerService fire what is due, waits until it is idle and looks again, since handlers may have
 * set new timers.
 */
#include "platform/dispatch/VirtualClock.h"

#include "platform/dispatch/Timer.h"
#include "platform/dispatch/TimerService.h"

namespace platform::dispatch {

VirtualClock::VirtualClock() { TimerService::instance().setVirtual(true); }

VirtualClock::~VirtualClock() { TimerService::instance().setVirtual(false); }

size_t VirtualClock::advance(uint64_t ns) {
  TimerService& service = TimerService::instance();
  const size_t before = service.runs();
  const uint64_t target = fromNow(ns);
  for (;;) {
    std::optional<uint64_t> next = service.nextVirtualDeadline();
    if (!next || *next > target) break;
    // A deadline can already lie behind the clock after a jump; the unsigned difference would then
    // wrap.
    if (*next > now()) clock().advance(*next - now());
    runDue();
  }
  if (target > now()) clock().advance(target - now());
  return service.runs() - before;
}

size_t VirtualClock::runDue() {
  TimerService& service = TimerService::instance();
  const size_t before = service.runs();
  // What the handlers set for this same time fires in the next round.
  while (service.fireVirtual(now()) > 0) service.waitIdle();
  return service.runs() - before;
}

}  // namespace platform::dispatch
