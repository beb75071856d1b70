#pragma once

#include "platform/axruntime/Object.h"

// "QNTimer": a timer on the main queue that sends its action to its target,
// once or repeating every interval, until it is invalidated. Driven by the
// main queue's continuous clock, so a test's ManualClock fires it. A
// repeating timer whose queue was drained late fires once, not once per
// interval missed, and its next firing is an interval after that one; one
// drain (MainQueue::runDue) fires it at most once, also when its action
// outlasts its interval. A non-positive interval is 0.1 ms; one beyond the
// 64-bit nanosecond range never comes round again.
//
// The main queue keeps a valid timer and the timer holds its target
// strongly; invalidate (or the single firing of a one-shot timer) lets both
// go. Main thread.
//
// Messages: +scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:
// (interval, target, selector, user info, repeats), -invalidate, -isValid,
// -timeInterval, -userInfo, -fire (sends the action now; a one-shot timer
// then ends).
namespace ax {

class AX_EXPORT QNTimer : public Object {
 public:
  explicit QNTimer(Class* cls) : Object(cls) {}
  ~QNTimer() override;

  // Makes and schedules a timer; the selector takes no argument or the timer.
  static std::shared_ptr<QNTimer> scheduled(double interval, const Value& target, std::string_view selector,
                                            const Value& userInfo, bool repeats);
  void invalidate();
  bool isValid() const { return fValid; }
  double interval() const { return fInterval; }
  const Value& userInfo() const { return fUserInfo; }
  void fire();

 private:
  void schedule();

  double fInterval = 0;
  Value fTarget;
  std::string fSelector;
  Value fUserInfo;
  bool fRepeats = false;
  bool fValid = false;
  uint64_t fToken = 0;
  uint64_t fNextFire = 0;  // continuous clock, ns
};

}  // namespace ax
