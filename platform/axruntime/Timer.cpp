#include "platform/axruntime/Timer.h"

#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Safe.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ax {

namespace {

void registerTimerClass(Runtime& rt) {
  if (rt.findClass("QNTimer")) return;
  Runtime* previous = Runtime::install(&rt);
  ClassBuilder("QNTimer")
      .factory([](Class* cls) -> Ref { return std::make_shared<QNTimer>(cls); })
      .classMethod("scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:", "object(double, object, selector, object, bool)",
                   [](Call& c) -> Value {
                     return Value(QNTimer::scheduled(c.arg(0).doubleValue(), c.arg(1), c.arg(2).selectorName(),
                                                     c.arg(3), c.arg(4).boolValue()));
                   })
      .method("invalidate", "void()", [](Call& c) -> Value {
        if (auto t = c.self().as<QNTimer>()) t->invalidate();
        return {};
      })
      .method("isValid", "bool()", [](Call& c) -> Value {
        auto t = c.self().as<QNTimer>();
        return t && t->isValid();
      })
      .method("timeInterval", "double()", [](Call& c) -> Value {
        auto t = c.self().as<QNTimer>();
        return t ? t->interval() : 0.0;
      })
      .method("userInfo", "object()", [](Call& c) -> Value {
        auto t = c.self().as<QNTimer>();
        return t ? t->userInfo() : Value();
      })
      .method("fire", "void()", [](Call& c) -> Value {
        if (auto t = c.self().as<QNTimer>()) t->fire();
        return {};
      });
  Runtime::install(previous);
}

[[maybe_unused]] const bool kRegistered = (Runtime::addClassProvider(&registerTimerClass), true);

}  // namespace

QNTimer::~QNTimer() = default;

std::shared_ptr<QNTimer> QNTimer::scheduled(double interval, const Value& target, std::string_view selector,
                                            const Value& userInfo, bool repeats) {
  Runtime& rt = Runtime::current();
  if (!rt.findClass("QNTimer")) registerTimerClass(rt);
  auto timer = std::dynamic_pointer_cast<QNTimer>(rt.findClass("QNTimer")->allocate());
  // A non-positive interval fires as soon as possible, as a 0.1 ms timer.
  timer->fInterval = std::isfinite(interval) && interval > 0 ? interval : 0.0001;
  timer->fTarget = target;
  timer->fSelector = std::string(selector);
  timer->fUserInfo = userInfo;
  timer->fRepeats = repeats;
  timer->fValid = true;
  timer->schedule();
  return timer;
}

void QNTimer::schedule() {
  // The queue keeps a valid timer, as a run loop does, so a timer that
  // nobody else holds still fires.
  // Fire dates stay on the interval's grid while the queue keeps up: a
  // slightly late firing does not delay the next one. When the grid's next
  // date has passed already (the queue was drained late), the missed
  // firings are dropped: the timer fired once and counts again from now.
  // An interval beyond the 64-bit nanosecond range never fires again.
  const uint64_t now = platform::clock::continuousNs();
  const uint64_t step = std::max<uint64_t>(MainQueue::nanoseconds(fInterval), 1);
  const auto plus = [](uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; };
  const uint64_t onGrid = fNextFire == 0 ? 0 : plus(fNextFire, step);
  fNextFire = onGrid <= now ? plus(now, step) : onGrid;
  auto self = std::static_pointer_cast<QNTimer>(shared_from_this());
  fToken = MainQueue::shared().afterNanoseconds(fNextFire - now, [self] {
    if (!self->fValid) return;
    self->fToken = 0;
    if (self->fRepeats) self->schedule();
    self->fire();
  });
}

void QNTimer::fire() {
  if (!fValid) return;
  // Keeps target and timer alive through the action, which may invalidate.
  const Value target = fTarget;
  const Value keep(std::static_pointer_cast<Object>(shared_from_this()));
  const std::string selector = fSelector;
  if (!fRepeats) invalidate();
  if (target.isNil() || selector.empty()) return;
  AXPerformSafeBlock([&] {
    if (selectorArgumentCount(selector) > 0) target.send(selector, keep);
    else target.send(selector);
  });
}

void QNTimer::invalidate() {
  fValid = false;
  if (fToken) MainQueue::shared().cancel(fToken);
  fToken = 0;
  fTarget = Value();
}

}  // namespace ax
