#pragma once

#include "platform/axruntime/Object.h"

#include <vector>

// "QNSet": an unordered collection of distinct objects (equal by isEqual),
// registered in every runtime. Messages: +setWithArray:, -anyObject (nil
// when empty), -allObjects, -count, -containsObject:. Main thread.
namespace ax {

class AX_EXPORT Set : public Object {
 public:
  explicit Set(Class* cls) : Object(cls) {}
  // Distinct items, in the order they were first added.
  std::vector<Value> items;
};

// A set of the distinct values.
AX_EXPORT Value makeSet(const std::vector<Value>& items);

}  // namespace ax
