/*
 * Defines the QNSet class for a runtime through a provider added during static initialisation, and
 * builds sets for C++ callers. Both ways of filling a set, setWithArray: and makeSet, go through
 * add, which drops nils and duplicates and so keeps the items distinct. The messages then read the
 * items vector directly, in insertion order.
 */
#include "platform/axruntime/Set.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Runtime.h"

#include <algorithm>

namespace ax {

namespace {

// Scans the items held so far, so the first of several equal values stays: 1, 2, 1 leaves 1, 2.
// Filling a set takes quadratic time.
void add(Set& set, const Value& value) {
  if (value.isNil()) return;
  if (std::none_of(set.items.begin(), set.items.end(), [&](const Value& v) { return v.isEqual(value); }))
    set.items.push_back(value);
}

void registerSetClass(Runtime& rt) {
  // ClassBuilder is given no runtime, so rt is made current while the class is built; the previous
  // one is put back at the end.
  Runtime* previous = Runtime::install(&rt);
  ClassBuilder("QNSet")
      .factory([](Class* cls) -> Ref { return std::make_shared<Set>(cls); })
      .classMethod("setWithArray:", "object(object)", [](Call& c) -> Value {
        Value set(c.self().classObject()->allocate());
        for (const Value& v : arrayItems(c.arg(0))) add(*set.as<Set>(), v);
        return set;
      })
      .method("anyObject", "object()", [](Call& c) -> Value {
        auto set = c.self().as<Set>();
        return set && !set->items.empty() ? set->items.front() : Value();
      })
      .method("allObjects", "object()", [](Call& c) -> Value {
        auto set = c.self().as<Set>();
        return makeArray(set ? set->items : std::vector<Value>{});
      })
      .method("count", "uint64()", [](Call& c) -> Value {
        auto set = c.self().as<Set>();
        return uint64_t(set ? set->items.size() : 0);
      })
      .method("containsObject:", "bool(object)", [](Call& c) -> Value {
        auto set = c.self().as<Set>();
        return set && std::any_of(set->items.begin(), set->items.end(),
                                  [&](const Value& v) { return v.isEqual(c.arg(0)); });
      });
  Runtime::install(previous);
}

[[maybe_unused]] const bool kRegistered = (Runtime::addClassProvider(&registerSetClass), true);

}  // namespace

Value makeSet(const std::vector<Value>& items) {
  Value set = alloc("QNSet");
  if (auto s = set.as<Set>())
    for (const Value& v : items) add(*s, v);
  return set;
}

}  // namespace ax
